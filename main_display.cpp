/*
 * Answers, before DirectFB starts, whether a named graphics system can start, and sets the
 * environment defaults the x11 system wants. The check first scans the folder of installed
 * systems, then opens the one display or device that system needs and closes it at once, so
 * nothing stays held. Paths come from DFBARGS first and from other sources after it. The
 * environment is the shared state.
 */
#include "main_display.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#ifndef TAMBORO_DIRECTFB_MODULEDIR
#error "TAMBORO_DIRECTFB_MODULEDIR names DirectFB's module folder"
#endif

namespace {

// The value of one of DirectFB's options in DFBARGS ("name=value,..."), or
// empty.
std::string DirectFBArgument(const char* name) {
    const char* args = std::getenv("DFBARGS");
    if (!args) return std::string();
    const std::string prefix = std::string(name) + "=";
    std::string all(args);
    // Goes from comma to comma. For "module-dir" in "fbdev=/dev/fb1,module-dir=/opt", the second
    // round has begin = 15, and the value is the 4 characters after the 11 of "module-dir=". A
    // trailing comma leaves begin equal to the size, which compare still accepts.
    for (size_t begin = 0; begin <= all.size();) {
        size_t end = all.find(',', begin);
        if (end == std::string::npos) end = all.size();
        if (all.compare(begin, prefix.size(), prefix) == 0)
            return all.substr(begin + prefix.size(), end - begin - prefix.size());
        begin = end + 1;
    }
    return std::string();
}

// DirectFB loads each library of its systems folder and picks the system
// by name without regard to case: libdirectfb_NAME.so, the mesa one as
// libdirectfb_NAME_system.so.
bool SystemInstalled(const std::string& system, std::string* folder) {
    std::string modules = DirectFBArgument("module-dir");
    if (modules.empty()) modules = TAMBORO_DIRECTFB_MODULEDIR;
    *folder = modules + "/systems";
    DIR* dir = opendir(folder->c_str());
    if (!dir) return false;
    bool found = false;
    const std::string prefix = "libdirectfb_";
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        // The size test leaves at least one character between prefix and ending, and keeps the
        // subtraction in the last compare from wrapping below zero.
        if (name.size() <= prefix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 3, 3, ".so") != 0)
            continue;
        name = name.substr(prefix.size(), name.size() - prefix.size() - 3);
        const std::string suffix = "_system";
        // "libdirectfb_mesa_system.so" is "mesa_system" by now and becomes "mesa".
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            name.resize(name.size() - suffix.size());
        if (strcasecmp(name.c_str(), system.c_str()) == 0) {
            found = true;
            break;
        }
    }
    closedir(dir);
    return found;
}

bool CanOpenDisplay(std::string* problem) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        *problem = "cannot open display: DISPLAY is not set";
        return false;
    }
    // Null makes Xlib take the name from DISPLAY, the one the message quotes.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        *problem = std::string("cannot open display \"") + name + "\"";
        return false;
    }
    XCloseDisplay(display);
    return true;
}

// The device DirectFB's fbdev system opens: its fbdev option, FRAMEBUFFER,
// or the first framebuffer.
bool CanOpenFramebuffer(std::string* problem) {
    std::string device = DirectFBArgument("fbdev");
    // An empty FRAMEBUFFER counts as unset, as the next line tests the result.
    if (device.empty() && std::getenv("FRAMEBUFFER")) device = std::getenv("FRAMEBUFFER");
    if (device.empty()) device = "/dev/fb0";
    const int fd = open(device.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        *problem = "cannot open the framebuffer " + device + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    return true;
}

}  // namespace

void OBSetX11Defaults() {
    // The GL module and 10-bit visuals make DirectFB 1.7 crash on Mesa's X
    // servers.
    setenv("allow_rgb10_configs", "false", 0);
    // The last argument 0 keeps an existing DFBARGS whole; nothing is merged into it.
    setenv("DFBARGS", "disable-module=gl", 0);
}

bool OBCanStartSystem(const std::string& system, std::string* problem) {
    std::string folder;
    // The folder is filled in even when the search fails, because the message names it.
    if (!SystemInstalled(system, &folder)) {
        *problem = "no graphics system \"" + system + "\" is installed (in " + folder + ")";
        return false;
    }
    if (strcasecmp(system.c_str(), "x11") == 0) return CanOpenDisplay(problem);
    if (strcasecmp(system.c_str(), "fbdev") == 0) return CanOpenFramebuffer(problem);
    // Any other system needs only its library.
    return true;
}
