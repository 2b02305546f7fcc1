#include "ob_image_load.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

extern char** environ;

namespace {

// wget gives up on a silent peer after one second; a peer that keeps
// trickling data is cut off after this long.
constexpr auto kDownloadLimit = std::chrono::seconds(30);

std::string TempTemplate() {
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir) ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    return path + "XXXXXX";
}

// Runs wget for the address into path; true when it exits with 0.
bool RunWget(const char* address, const char* path) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"wget", "-q", "--timeout=1", "--tries=1", "-O", path, "--", address, nullptr};
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, "wget", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return false;

    auto deadline = std::chrono::steady_clock::now() + kDownloadLimit;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool OBIsWebAddress(const char* name) {
    return name && std::strlen(name) >= 9 && std::strncmp(name, "http://", 7) == 0;
}

COBWebImageFile::COBWebImageFile(const char* address) {
    std::string path = TempTemplate();
    int fd = mkstemp(&path[0]);
    if (fd < 0) return;
    close(fd);
    m_path = path;
    m_bOk = RunWget(address, m_path.c_str());
}

COBWebImageFile::~COBWebImageFile() {
    if (!m_path.empty()) unlink(m_path.c_str());
}

SOBImageFit OBFitImage(int imageWidth, int imageHeight, int width, int height, BOOL keepAspect, float aspectRate) {
    int iw = imageWidth, ih = imageHeight;
    if (iw > OB_MAX_IMAGE_SIDE) {
        ih = ih * OB_MAX_IMAGE_SIDE / iw;
        iw = OB_MAX_IMAGE_SIDE;
    }
    if (ih > OB_MAX_IMAGE_SIDE) {
        iw = iw * OB_MAX_IMAGE_SIDE / ih;
        ih = OB_MAX_IMAGE_SIDE;
    }
    SOBImageFit fit;
    fit.surfaceWidth = width ? width : iw;
    fit.surfaceHeight = height ? height : ih;
    fit.dest = DFBRectangle{0, 0, fit.surfaceWidth, fit.surfaceHeight};
    // Fitting needs both target sides and a usable picture.
    if (!keepAspect || width <= 0 || height <= 0 || iw <= 0 || ih <= 0 || !(aspectRate > 0.0f)) return fit;

    float targetRatio = (float)width / (float)height;
    float imageRatio = (float)iw / ((float)ih * aspectRate);
    float scale = imageRatio > targetRatio ? (float)width / (float)iw : (float)height / ((float)ih * aspectRate);
    int drawnW = (int)((float)iw * scale);
    int drawnH = (int)((float)ih * aspectRate * scale);
    fit.dest = DFBRectangle{(width - drawnW) / 2, (height - drawnH) / 2, drawnW, drawnH};
    return fit;
}

IDirectFBSurface* OBCreateArgbSurface(IDirectFB* dfb, int width, int height) {
    if (!dfb || width <= 0 || height <= 0) return nullptr;
    DFBSurfaceDescription dsc;
    dsc.flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_CAPS | DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    dsc.caps = DSCAPS_PREMULTIPLIED;
    dsc.width = width;
    dsc.height = height;
    dsc.pixelformat = DSPF_ARGB;
    IDirectFBSurface* surface = nullptr;
    if (dfb->CreateSurface(dfb, &dsc, &surface) != DFB_OK) return nullptr;
    surface->Clear(surface, 0, 0, 0, 0);
    return surface;
}

IDirectFBSurface* OBLoadImageSurface(IDirectFB* dfb, const char* name, int width, int height, BOOL keepAspect,
                                     float aspectRate) {
    if (!dfb || !name) return nullptr;
    std::unique_ptr<COBWebImageFile> download;
    const char* file = name;
    if (OBIsWebAddress(name)) {
        download.reset(new COBWebImageFile(name));
        if (!download->Ok()) return nullptr;
        file = download->Path();
    }

    IDirectFBImageProvider* provider = nullptr;
    if (dfb->CreateImageProvider(dfb, file, &provider) != DFB_OK || !provider) return nullptr;
    DFBSurfaceDescription dsc;
    dsc.flags = DSDESC_NONE;
    provider->GetSurfaceDescription(provider, &dsc);
    IDirectFBSurface* surface = nullptr;
    if ((dsc.flags & DSDESC_WIDTH) && (dsc.flags & DSDESC_HEIGHT)) {
        SOBImageFit fit = OBFitImage(dsc.width, dsc.height, width, height, keepAspect, aspectRate);
        surface = OBCreateArgbSurface(dfb, fit.surfaceWidth, fit.surfaceHeight);
        // A picture that does not decode to the end gives no surface.
        if (surface && provider->RenderTo(provider, surface, &fit.dest) != DFB_OK) {
            surface->Release(surface);
            surface = nullptr;
        }
    }
    provider->Release(provider);
    return surface;
}
