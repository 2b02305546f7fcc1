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
#include "main_screen.h"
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

// The running program's parts, in the order start-up makes them.
struct SProgram {
    bool messageBoxMode = false;
    COBNetworkLibrary network;
    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* inputManager = nullptr;
    IOBInputProvider* provider = nullptr;
    CSetuvoMenuManager* manager = nullptr;
#ifndef WELKARA
    CTamboroServer* server = nullptr;
#endif
    IOBAppSettingsEx* settings = nullptr;
};

// ---- the command server, which the earlier build goes without ----

#ifdef WELKARA
void OpenServer(SProgram&) {}
void SettleServer(SProgram&) {}
void CloseServer(SProgram&) {}
#else
void OpenServer(SProgram& program) {
    if (program.messageBoxMode) return;
    program.server = new CTamboroServer;
    program.server->AddRef();
    // The queue opens before the settings exist; gets and sets wait.
    program.server->HoldSettingsRequests();
    program.server->Open(static_cast<IOBMediaEnvironment*>(program.manager));
}

void SettleServer(SProgram& program) {
    if (program.server) program.server->SettingsSettled();
}

void CloseServer(SProgram& program) {
    program.server->Close();
    program.server->Release();
    program.server = nullptr;
}
#endif

// ---- start-up ----

// The process's folder and set-up, and the configuration from the display's
// defaults and the command line.
void ReadConfiguration(SConfiguration* config) {
    const std::vector<std::string> args = OBWinArguments();
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    OBWinUseProgramFolder();
    OBWinPrepareProcess();

    OBWinConfigurationDefaults(config);
    processArguments((int)argv.size(), argv.data(), config);
}

void ShowUsage() {
    // The usage text's own line ends, not the text mode's CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    ShowHelp();
    fflush(stdout);
}

// Runs the extra start-up script of the options; true when it asked the
// program not to start (exit status 1), which then powers off, terminates
// and lets the network library go as the normal shut-down would.
bool ExtraStartupScriptEnds(const SConfiguration& config, SProgram& program) {
    if (config.extraStartupScript.empty() || RunCommand(config.extraStartupScript.c_str()) != 1) return false;
    if (!program.messageBoxMode) {
        RunCommand(kPowerScript);
        RunCommand(kTerminateScript);
        program.network.NotifyShutdown();
        program.network.Unload();
    }
    return true;
}

// The graphic universe in the screen window; false, said on the standard
// error, when it cannot be made or opened.
bool OpenScreen(const SConfiguration& config, SProgram& program) {
    IOBGraphicUniverse* universe = nullptr;
    if (FAILED(OBCreateGraphicUniverse(&universe)) || !universe) {
        fprintf(stderr, "the graphic universe cannot be created\n");
        return false;
    }
    universe->SetOption("System", config.system.c_str());
    universe->SetOption("Background", config.background.c_str());
    if (FAILED(universe->Open(SCREEN_WIDTH, SCREEN_HEIGHT, config.showCursor != 0 ? 255 : 0))) {
        fprintf(stderr, "the screen window cannot be opened\n");
        universe->Release();
        return false;
    }
    universe->SetCycleTime(kCycleTime);
    program.universe = universe;
    return true;
}

// The input manager and the provider of the universe's window.
void OpenInput(SProgram& program) {
    OBCreateInputManager(&program.inputManager);
    program.inputManager->Open();
    OBCreateGraphicInputProvider(program.universe, &program.provider);
    program.provider->Open(program.inputManager);
}

// The installer screen, filtering the input and holding its provider.
void CreateScreen(SProgram& program) {
    CSetuvoMenuManager* manager = new CSetuvoMenuManager;
    manager->AddRef();
    OBJoinScreenToInput(manager, program.messageBoxMode, program.inputManager, program.provider);
    program.manager = manager;
}

// The settings service with the options' settings.
void LoadSettings(const SConfiguration& config, SProgram& program) {
    IOBAppSettingsEx* settings = nullptr;
    if (SUCCEEDED(program.manager->CreateComponent(OBRoleID_ApplicationTools, 0, nullptr, IID_IOBAppSettingsEx,
                                                   reinterpret_cast<void**>(&settings))) &&
        settings) {
        program.manager->Register(Domain_GlobalService, settings);
        settings->SetString("_Background", config.background.c_str());
        for (const auto& arg : config.extraArgs) settings->SetString(arg.first.c_str(), arg.second.c_str());
        // A box's process holds none of the user's settings: saving them on
        // its way out would empty the settings file.
        if (program.messageBoxMode) settings->SetString("__DontSaveConfig", "1");
    } else {
        settings = nullptr;
    }
    program.settings = settings;
}

// ---- shut-down ----

#ifdef WELKARA
// The earlier build leaves the saving to the service's own last release.
void SaveSettings(IOBAppSettingsEx*) {}
#else
// Saved here unless the options asked for no saving, as on the service's own
// last release.
void SaveSettings(IOBAppSettingsEx* settings) {
    const char* dontSave = settings->GetString("__DontSaveConfig", nullptr);
    if (!dontSave || atoi(dontSave) == 0) settings->Save();
}
#endif

// Saves and lets go of the settings; the run's exit code, a message box's
// answer.
int CloseSettings(SProgram& program) {
    int exitCode = 0;
    if (program.settings) {
        if (program.messageBoxMode)
            exitCode = (int)program.settings->GetDWORD("_MbResult", 0);
        else
            SaveSettings(program.settings);
        program.settings->Release();
    }
    program.manager->Unregister(Domain_GlobalService);
    return exitCode;
}

// The terminate script, the network library, the screen and the universe.
void CloseScreen(SProgram& program) {
    if (!program.messageBoxMode) {
        RunCommand(kTerminateScript);
        if (program.network.Manager()) {
            program.manager->Unregister(Domain_NetworkManager);
            program.network.Stop();
        }
    }
    program.manager->Release();
    program.network.Unload();
    program.universe->Stop();
    program.universe->Close();
    program.universe->Release();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    SConfiguration config;
    ReadConfiguration(&config);
    if (config.bHelp) {
        ShowUsage();
        return 0;
    }
    SCREEN_WIDTH = config.screenWidth;
    SCREEN_HEIGHT = config.screenHeight;
    SProgram program;
    program.messageBoxMode = config.mode == ETamboroMode_MessageBox;
    if (!program.messageBoxMode) OBWinLoadNetworkLibrary(&program.network);
    if (ExtraStartupScriptEnds(config, program)) return 0;

    if (!OpenScreen(config, program)) return 1;
    OpenInput(program);
    CreateScreen(program);
    OpenServer(program);
    if (!program.messageBoxMode) RunCommand(kStartupScript);
    LoadSettings(config, program);
    SettleServer(program);
    if (program.network.Manager()) program.manager->Register(Domain_NetworkManager, program.network.Manager());
    OBStartScreen(program.manager, program.universe, program.inputManager);
    // The script's process start would hold up the first frame on a busy
    // machine: it starts once that frame is shown.
    static_cast<CGDIGraphicUniverse*>(program.universe)->WaitForFirstCycle();
    RunCommand(kPostStartupScript);

    while (!program.manager->IsClosed()) Sleep(kPollIntervalMs);

    if (!program.messageBoxMode) {
        program.network.NotifyShutdown();
        CloseServer(program);
    }
    OBCloseScreenInput(program.manager, program.inputManager, program.provider);
    const int exitCode = CloseSettings(program);
    CloseScreen(program);
    return exitCode;
}
