// Media factories that open the media module on first use and forward to
// it. Without the module every factory fails, as in a build without media.
#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "OBMediaFactories.h"
#include "OBMediaModule.h"

namespace {

// The folder of the running program, with its final "/".
std::string ProgramFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "./";
    std::string folder(path, (size_t)n);
    return folder.substr(0, folder.rfind('/') + 1);
}

// Beside the program in the build tree; in lib/tamboro/ of the prefix when
// the program is installed in its bin/.
std::string ModuleFile() {
    const std::string folder = ProgramFolder();
    const std::string beside = folder + OB_MEDIA_MODULE_FILE;
    if (access(beside.c_str(), F_OK) == 0) return beside;
    return folder + "../lib/tamboro/" OB_MEDIA_MODULE_FILE;
}

const SOBMediaFactories* Factories() {
    static const SOBMediaFactories* factories = nullptr;
    static std::once_flag once;
    std::call_once(once, [] {
        const std::string file = ModuleFile();
        void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        typedef const SOBMediaFactories* (*Entry)();
        Entry entry = module ? reinterpret_cast<Entry>(dlsym(module, OB_MEDIA_MODULE_ENTRY)) : nullptr;
        if (entry) factories = entry();
        else std::fprintf(stderr, "media components unavailable: %s\n", dlerror());
        // The module stays loaded: the objects it made live on in their callers.
    });
    return factories;
}

// Calls one factory of the module, or fails when there is no module.
template <class Factory, class... Args>
HRESULT Forward(Factory SOBMediaFactories::*factory, Args&&... args) {
    const SOBMediaFactories* f = Factories();
    return f ? (f->*factory)(std::forward<Args>(args)...) : E_FAIL;
}

}  // namespace

HRESULT CreateMp3Navigator(REFIID iid, void** out) { return Forward(&SOBMediaFactories::createMp3Navigator, iid, out); }
HRESULT CreateWmaNavigator(REFIID iid, void** out) { return Forward(&SOBMediaFactories::createWmaNavigator, iid, out); }
HRESULT CreateWavNavigator(REFIID iid, void** out) { return Forward(&SOBMediaFactories::createWavNavigator, iid, out); }
HRESULT CreateSoftwareAudioDecoder(DWORD decoderType, REFIID iid, void** out) {
    return Forward(&SOBMediaFactories::createSoftwareAudioDecoder, decoderType, iid, out);
}
HRESULT CreateFileIo(REFIID iid, void** out) { return Forward(&SOBMediaFactories::createFileIo, iid, out); }
HRESULT CreateHttpIo(REFIID iid, void** out) { return Forward(&SOBMediaFactories::createHttpIo, iid, out); }
HRESULT CreateAudioRender(REFIID iid, void** out) { return Forward(&SOBMediaFactories::createAudioRender, iid, out); }
HRESULT CreateVideoRender(REFIID iid, void** out) { return Forward(&SOBMediaFactories::createVideoRender, iid, out); }
HRESULT CreateFileRender(const char* path, REFIID iid, void** out) {
    return Forward(&SOBMediaFactories::createFileRender, path, iid, out);
}
