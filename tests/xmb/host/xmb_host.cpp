// xmb_host: shows cross-media-bar categories made from a description file on
// the real DirectFB, driven by the keyboard or by a key script.
//
//   xmb_host [--system dummy|x11] [--desc FILE] [--keys FILE] [--trace]
//            [--dump DIR] [--playlist FILE] [--cycle MICROSECONDS] [--size WxH]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OBGuids.h"
#include "ob_dfb_keyboard_input_provider.h"
#include "XmbItems/ob_photo_playlist.h"
#include "xmb_host_manager.h"
#include "xmb_key_script.h"

// Changed by --size before the screen opens. They have external linkage, so other files can refer
// to them.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

// Returns the exit code for a wrong call, so main can print and leave in one statement; --help
// replaces it with 0.
int Usage(const char* error) {
    if (error) fprintf(stderr, "xmb_host: %s\n", error);
    fprintf(stderr,
            "usage: xmb_host [--system dummy|x11] [--desc FILE] [--keys FILE] [--trace] [--dump DIR]\n"
            "                [--playlist FILE] [--cycle MICROSECONDS] [--size WxH]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string system = "x11", desc = "xmb.desc", keys, dump, playlist;
    bool trace = false;
    // In microseconds: 66666 is about 15 cycles a second.
    long cycle = 66666;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Taking a value moves i past it. Options without a value must be tested before the first
        // call, or they would swallow the next argument.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--trace") {
            trace = true;
        } else if (arg == "--help") {
            return Usage(nullptr), 0;
        } else if (!(v = value())) {
            // This comes before the names are compared, so an unknown option at the very end is
            // reported as missing its value.
            return Usage(("missing value of " + arg).c_str());
        } else if (arg == "--system") {
            system = v;
        } else if (arg == "--desc") {
            desc = v;
        } else if (arg == "--keys") {
            keys = v;
        } else if (arg == "--dump") {
            dump = v;
        } else if (arg == "--playlist") {
            playlist = v;
        } else if (arg == "--cycle") {
            cycle = atol(v);
        } else if (arg == "--size") {
            if (sscanf(v, "%dx%d", &SCREEN_WIDTH, &SCREEN_HEIGHT) != 2 || SCREEN_WIDTH <= 0 || SCREEN_HEIGHT <= 0)
                return Usage("--size takes WxH");
        } else {
            return Usage(("unknown option " + arg).c_str());
        }
    }
    if (!playlist.empty()) OBSetPhotoPlaylistPath(playlist.c_str());
    std::vector<std::string> script;
    // Read before the manager is made, so a bad script file ends the program with nothing to
    // release.
    if (!keys.empty() && !CXmbKeyScript::ReadLines(keys, &script)) return Usage((keys + ": cannot be read").c_str());

    CXmbHostMenuManager* manager = CXmbHostMenuManager::Create();
    std::string error;
    if (!manager->LoadDescription(desc, &error)) {
        manager->Release();
        return Usage(error.c_str());
    }
    manager->SetEcho(true);
    manager->SetTrace(trace);
    if (!dump.empty()) manager->SetDumpFolder(dump);

    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* input = nullptr;
    IOBInputProvider* provider = nullptr;
    if (FAILED(OBCreateGraphicUniverse(&universe)) || !universe) return Usage("no graphic universe");
    universe->SetOption("System", system.c_str());
    if (FAILED(universe->Open(SCREEN_WIDTH, SCREEN_HEIGHT, 0))) return Usage("the screen cannot be opened");
    universe->SetCycleTime((DWORD)cycle);
    OBCreateInputManager(&input);
    input->Open();
    // A script without lines falls back to the real keyboard, just as when no --keys was given.
    if (script.empty() || keys.empty()) {
        if (FAILED(OBCreateGraphicInputProvider(universe, &provider)) || !provider) return Usage("no input provider");
    } else {
        provider = new CXmbKeyScript(manager, script);
        // The reference taken here is the one that provider->Release() gives back at the end.
        provider->AddRef();
    }
    provider->Open(input);
    input->SetInputFilter(static_cast<IOBInputFilter*>(manager));
    manager->SetInputProvider(provider);
    manager->Register(Domain_InputProvider, provider);

    // The manager adds its objects and fills the row before the universe starts, so the first
    // cycles already find the categories in place.
    manager->Open(universe, input);
    manager->Start();
    universe->Start();
    while (!manager->IsClosed()) usleep(20000);
    // The closed flag comes up while the console is still leaving on the
    // input thread: let it finish before the input manager closes.
    manager->JoinInputThread();

    // The order runs from the source of input inwards: the provider stops before the input manager
    // it was opened with. The manager closes before the universe, because its Close still removes
    // the tracer from there.
    manager->Unregister(Domain_InputProvider);
    provider->Close();
    input->Close();
    provider->Release();
    input->Release();
    manager->Close();
    manager->Release();
    universe->Close();
    universe->Release();
    return 0;
}
