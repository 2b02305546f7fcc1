// Setuvo and Welkara (built with WELKARA): start-up, the wait and shut-down
// of the Windows programs, in the shell's order on the Windows services.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OBGlobalService.h"
#include "OBGraphic.h"
#include "OBGuids.h"
#include "OBInput.h"
#include "gdi_graphic_universe.h"
#include "main_network.h"
#include "main_options.h"
#include "main_win_startup.h"
#include "setuvo_menu_manager.h"
#include "util_win.h"
#ifndef WELKARA
#include "tamboro_server.h"
#endif

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

const char kStartupScript[] = "Scripts\\Startup.cmd";
const char kPostStartupScript[] = "sh ./Scripts/PostStartup.sh";
const char kPowerScript[] = "sh ./Scripts/Power.sh";
const char kTerminateScript[] = "sh ./Scripts/Terminate.sh";
constexpr DWORD kPollIntervalMs = 200;
constexpr DWORD kCycleTime = 66666;

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::vector<std::string> args = OBWinArguments();
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    OBWinUseProgramFolder();
    OBWinPrepareProcess();

    SConfiguration config;
    OBWinConfigurationDefaults(&config);
    processArguments((int)argv.size(), argv.data(), &config);
    if (config.bHelp) {
        // The usage text's own line ends, not the text mode's CR LF.
        _setmode(_fileno(stdout), _O_BINARY);
        ShowHelp();
        fflush(stdout);
        return 0;
    }
    SCREEN_WIDTH = config.screenWidth;
    SCREEN_HEIGHT = config.screenHeight;
    const bool messageBoxMode = config.mode == ETamboroMode_MessageBox;

    COBNetworkLibrary network;
    if (!messageBoxMode) OBWinLoadNetworkLibrary(&network);

    if (!config.extraStartupScript.empty() && RunCommand(config.extraStartupScript.c_str()) == 1) {
        if (!messageBoxMode) {
            RunCommand(kPowerScript);
            RunCommand(kTerminateScript);
            network.NotifyShutdown();
            network.Unload();
        }
        return 0;
    }

    IOBGraphicUniverse* universe = nullptr;
    if (FAILED(OBCreateGraphicUniverse(&universe)) || !universe) {
        fprintf(stderr, "the graphic universe cannot be created\n");
        return 1;
    }
    universe->SetOption("System", config.system.c_str());
    universe->SetOption("Background", config.background.c_str());
    if (FAILED(universe->Open(SCREEN_WIDTH, SCREEN_HEIGHT, config.showCursor != 0 ? 255 : 0))) {
        fprintf(stderr, "the screen window cannot be opened\n");
        universe->Release();
        return 1;
    }
    universe->SetCycleTime(kCycleTime);

    IOBInputManager* inputManager = nullptr;
    OBCreateInputManager(&inputManager);
    inputManager->Open();
    IOBInputProvider* provider = nullptr;
    OBCreateGraphicInputProvider(universe, &provider);
    provider->Open(inputManager);

    CSetuvoMenuManager* manager = new CSetuvoMenuManager;
    manager->AddRef();
    manager->SetMessageBoxMode(messageBoxMode ? TRUE : FALSE);
    inputManager->SetInputFilter(static_cast<IOBInputFilter*>(manager));
    manager->SetInputProvider(provider);
    manager->Register(Domain_InputProvider, provider);

#ifndef WELKARA
    CTamboroServer* server = nullptr;
    if (!messageBoxMode) {
        server = new CTamboroServer;
        server->AddRef();
        // The queue opens before the settings exist; gets and sets wait.
        server->HoldSettingsRequests();
        server->Open(static_cast<IOBMediaEnvironment*>(manager));
    }
#endif
    if (!messageBoxMode) RunCommand(kStartupScript);

    IOBAppSettingsEx* settings = nullptr;
    if (SUCCEEDED(manager->CreateComponent(OBRoleID_ApplicationTools, 0, nullptr, IID_IOBAppSettingsEx,
                                           reinterpret_cast<void**>(&settings))) &&
        settings) {
        manager->Register(Domain_GlobalService, settings);
        settings->SetString("_Background", config.background.c_str());
        for (const auto& arg : config.extraArgs) settings->SetString(arg.first.c_str(), arg.second.c_str());
        // A box's process holds none of the user's settings: saving them on
        // its way out would empty the settings file.
        if (messageBoxMode) settings->SetString("__DontSaveConfig", "1");
    } else {
        settings = nullptr;
    }
#ifndef WELKARA
    if (server) server->SettingsSettled();
#endif
    if (network.Manager()) manager->Register(Domain_NetworkManager, network.Manager());

    manager->Open(universe, inputManager);
    manager->Start();
    universe->Start();
    RunCommand(kPostStartupScript);

    while (!manager->IsClosed()) Sleep(kPollIntervalMs);

    if (!messageBoxMode) {
        network.NotifyShutdown();
#ifndef WELKARA
        server->Close();
        server->Release();
#endif
    }
    manager->Unregister(Domain_InputProvider);
    provider->Close();
    // The round of the input thread that left the input manager must have
    // returned before the input manager closes.
    manager->JoinInputThread();
    inputManager->Close();
    provider->Release();
    inputManager->Release();
    manager->Close();

    int exitCode = 0;
    if (settings) {
        if (messageBoxMode) {
            exitCode = (int)settings->GetDWORD("_MbResult", 0);
        } else {
#ifndef WELKARA
            // Saved here unless the options asked for no saving, as on the
            // service's own last release.
            const char* dontSave = settings->GetString("__DontSaveConfig", nullptr);
            if (!dontSave || atoi(dontSave) == 0) settings->Save();
#endif
        }
        settings->Release();
    }
    manager->Unregister(Domain_GlobalService);

    if (!messageBoxMode) {
        RunCommand(kTerminateScript);
        if (network.Manager()) {
            manager->Unregister(Domain_NetworkManager);
            network.Stop();
        }
    }
    manager->Release();
    network.Unload();
    universe->Stop();
    universe->Close();
    universe->Release();
    return exitCode;
}
