// tamboro: start-up, the main loop and shut-down of the shell.
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <new>
#include <string>

#include "OBGlobalService.h"
#include "OBGraphic.h"
#include "OBGuids.h"
#include "OBInput.h"
#include "main_command.h"
#include "main_display.h"
#include "main_network.h"
#include "main_options.h"
#include "main_screen.h"
#include "ob_dfb_keyboard_input_provider.h"
#include "MenuManager/ob_menu_pictures_dfb.h"
#include "Recovery/ob_recovery_menu_manager.h"
#include "tamboro_server.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

const char kStartupScript[] = "sh ./Scripts/Fastboot.Startup.sh";
const char kPostStartupScript[] = "sh ./Scripts/Fastboot.PostStartup.sh";
const char kPowerScript[] = "sh ./Scripts/Fastboot.Power.sh";
const char kTerminateScript[] = "sh ./Scripts/Terminate.sh";
constexpr useconds_t kPollInterval = 200000;
constexpr DWORD kCycleTime = 66666;

// Runs a command through the system shell: its exit status, or -1 when it
// did not start or did not exit normally. Not through system(), which ignores
// SIGINT in the whole process while the command runs: a stop signal that came
// meanwhile would be lost.
int RunScript(const char* command) {
    COBCommandRunner runner;
    const int status = runner.Run(command);
    if (status == -1) fprintf(stderr, "tamboro: %s did not end normally\n", command);
    return status;
}

// What start-up has built so far, taken down in reverse on a failure.
struct SStartup {
    bool bMessageBoxMode = false;
    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* inputManager = nullptr;
    IOBInputProvider* provider = nullptr;
};

int FailStartup(SStartup& s, const char* what) {
    fprintf(stderr, "tamboro: %s; the shell does not start\n", what);
    if (s.provider) {
        s.provider->Close();
        s.provider->Release();
    }
    if (s.inputManager) {
        s.inputManager->Close();
        s.inputManager->Release();
    }
    if (s.universe) {
        OBDropPreparedPicture();
        s.universe->Close();
        s.universe->Release();
    }
    if (!s.bMessageBoxMode) RunScript(kTerminateScript);
    return 1;
}

// A stop signal asks for the normal shut-down, which saves the settings;
// a second one ends the program at once.
volatile sig_atomic_t g_stopSignal = 0;

void OnStopSignal(int signal) { g_stopSignal = signal; }

// DirectFB's own handler of these signals ends the program from its thread;
// it is told to leave them to us.
void LeaveStopSignalsToTheShell() {
    const char* own = getenv("DFBARGS");
    std::string args = own && *own ? std::string(own) + "," : std::string();
    args += "dont-catch=1,dont-catch=2,dont-catch=15";
    setenv("DFBARGS", args.c_str(), 1);
}

void CatchStopSignals() {
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigset_t stops;
    sigemptyset(&stops);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
        sigaddset(&stops, signal);
    }
    // DirectFB blocks them in the threads it starts from; the main thread
    // takes them.
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

// The running shell: what start-up built before its last step that can
// fail, and what came after it.
struct SShell : SStartup {
    CRecoveryMenuManager* manager = nullptr;
    CTamboroServer* server = nullptr;
    COBNetworkLibrary netLibrary;
    IOBNetworkManager* network = nullptr;
    IOBAppSettingsEx* settings = nullptr;
};

// ---- start-up ----

// Runs the extra start-up script of the options; true when it asked the
// shell not to start (exit status 1), which then powers off and terminates
// as the normal shut-down would.
bool ExtraStartupScriptEnds(const SConfiguration& config, const SShell& shell) {
    if (config.extraStartupScript.empty() || RunScript(config.extraStartupScript.c_str()) != 1) return false;
    if (!shell.bMessageBoxMode) {
        RunScript(kPowerScript);
        RunScript(kTerminateScript);
    }
    return true;
}

// The system, the graphic universe on the screen and the start-up picture;
// false with the reason when the shell cannot start.
bool OpenScreen(const SConfiguration& config, SShell& shell, std::string* problem) {
    if (config.system == "x11") OBSetX11Defaults();
    if (!OBCanStartSystem(config.system, problem)) return false;

    LeaveStopSignalsToTheShell();
    if (FAILED(OBCreateGraphicUniverse(&shell.universe)) || !shell.universe) {
        shell.universe = nullptr;
        *problem = "the graphic universe cannot be created";
        return false;
    }
    shell.universe->SetOption("System", config.system.c_str());
    shell.universe->SetOption("Background", config.background.c_str());
    // DirectFB reads the picture as its background while it starts: it is
    // decoded beside DirectFB's start, once for both DirectFB and the
    // start-up wallpaper.
    if (!config.background.empty()) {
        OBDecodePictureAhead(config.background.c_str(), SCREEN_WIDTH, SCREEN_HEIGHT);
        OBLendDecodedPicture(true);
    }
    const bool opened = SUCCEEDED(shell.universe->Open(SCREEN_WIDTH, SCREEN_HEIGHT, config.showCursor != 0 ? 255 : 0));
    OBLendDecodedPicture(false);
    if (!opened) {
        *problem = "the screen cannot be opened";
        return false;
    }
    shell.universe->SetCycleTime(kCycleTime);
    // The start-up wallpaper shows this picture at the first frame: it is
    // decoded while the start-up script, the settings and the theme load.
    if (!config.background.empty())
        OBPreparePictureFile(shell.universe, config.background.c_str(), SCREEN_WIDTH, SCREEN_HEIGHT, true);
    // After DirectFB has set up its own handlers, which would end the
    // program without the shut-down.
    CatchStopSignals();
    return true;
}

// The input manager and the provider of the universe's input.
bool OpenInput(SShell& shell, std::string* problem) {
    if (FAILED(OBCreateInputManager(&shell.inputManager)) || !shell.inputManager) {
        shell.inputManager = nullptr;
        *problem = "the input manager cannot be created";
        return false;
    }
    shell.inputManager->Open();

    if (FAILED(OBCreateGraphicInputProvider(shell.universe, &shell.provider)) || !shell.provider) {
        shell.provider = nullptr;
        *problem = "the input provider cannot be created";
        return false;
    }
    shell.provider->Open(shell.inputManager);
    return true;
}

// The recovery screen, filtering the input and holding its provider.
bool CreateScreen(SShell& shell, std::string* problem) {
    CRecoveryMenuManager* manager = new (std::nothrow) CRecoveryMenuManager;
    if (!manager) {
        *problem = "the screen cannot be created";
        return false;
    }
    manager->AddRef();
    OBJoinScreenToInput(manager, shell.bMessageBoxMode, shell.inputManager, shell.provider);
    shell.manager = manager;
    return true;
}

// The command server, the start-up script and the network library, which a
// message box's process goes without.
void StartServices(SShell& shell) {
    if (!shell.bMessageBoxMode) {
        shell.server = new CTamboroServer;
        // The queue opens before the settings exist; gets and sets wait.
        shell.server->HoldSettingsRequests();
        shell.server->Open(static_cast<IOBMediaEnvironment*>(shell.manager));
        RunScript(kStartupScript);
        shell.netLibrary.Load(OB_NETWORK_LIBRARY, "main", 216, "main");
    }
    shell.network = shell.netLibrary.Manager();
}

// The settings service with the options' settings, which the server's
// waiting gets and sets then reach.
void LoadSettings(const SConfiguration& config, SShell& shell) {
    IOBAppSettingsEx* settings = nullptr;
    if (SUCCEEDED(shell.manager->CreateComponent(OBRoleID_ApplicationTools, 0, nullptr, IID_IOBAppSettingsEx,
                                                 reinterpret_cast<void**>(&settings))) &&
        settings) {
        shell.manager->Register(Domain_GlobalService, settings);
        if (!config.background.empty()) settings->SetString("_Background", config.background.c_str());
        for (const auto& arg : config.extraArgs) {
            if (FAILED(settings->SetString(arg.first.c_str(), arg.second.c_str())))
                fprintf(stderr, "tamboro: option setting %s is not kept\n", arg.first.c_str());
        }
    } else {
        settings = nullptr;
    }
    shell.settings = settings;
    if (shell.server) shell.server->SettingsSettled();
    if (shell.network) shell.manager->Register(Domain_NetworkManager, shell.network);
}

// ---- the run ----

// Until the screen closes; a stop signal makes it leave the input manager,
// which closes it.
void RunUntilClosed(SShell& shell) {
    bool leaving = false;
    while (!shell.manager->IsClosed()) {
        if (g_stopSignal && !leaving) {
            fprintf(stderr, "tamboro: signal %d, shutting down\n", (int)g_stopSignal);
            shell.manager->LeaveInputManager();
            leaving = true;
        }
        usleep(kPollInterval);
    }
}

// ---- shut-down ----

// The run's exit code: a message box's answer, or 1 when the settings could
// not be saved. The service says why a save failed; the run's settings are
// lost, so the shell ends with 1 (a message box's answer stays its code).
int SaveSettings(const SShell& shell) {
    int code = shell.bMessageBoxMode && shell.settings ? (int)shell.settings->GetDWORD("_MbResult", 0) : 0;
    if (shell.settings && FAILED(shell.settings->Save()) && !shell.bMessageBoxMode) code = 1;
    return code;
}

// Ends the program the way a stop signal asked, so the sender sees it.
void EndAsSignalled() {
    if (const int stop = g_stopSignal) {
        signal(stop, SIG_DFL);
        raise(stop);
    }
}

void StopServices(SShell& shell) {
    if (shell.bMessageBoxMode) return;
    shell.netLibrary.NotifyShutdown();
    shell.server->Close();
    delete shell.server;
    shell.server = nullptr;
}

// The rest of the shut-down would wait on the worker that a box holds: keep
// the settings, end the session and leave at once.
[[noreturn]] void EndWithoutShutDown(SShell& shell) {
    const int code = SaveSettings(shell);
    if (!shell.bMessageBoxMode) RunScript(kTerminateScript);
    fprintf(stderr, "tamboro: ending without the rest of the shut-down\n");
    fflush(nullptr);
    EndAsSignalled();
    _exit(code);
}

// Saves and lets go of the settings; the run's exit code.
int CloseSettings(SShell& shell) {
    const int exitCode = SaveSettings(shell);
    if (shell.settings) shell.settings->Release();
    shell.manager->Unregister(Domain_GlobalService);
    return exitCode;
}

// The terminate script, the network library and the screen, the picture
// and the universe.
void CloseScreen(SShell& shell) {
    if (!shell.bMessageBoxMode) {
        RunScript(kTerminateScript);
        if (shell.network) {
            shell.manager->Unregister(Domain_NetworkManager);
            shell.netLibrary.Stop();
        }
    }
    shell.manager->Release();
    shell.netLibrary.Unload();
    OBDropPreparedPicture();
    shell.universe->Close();
    shell.universe->Release();
}

}  // namespace

int main(int argc, char** argv) {
    SConfiguration config;
    processArguments(argc, argv, &config);
    if (config.bHelp) {
        ShowHelp();
        return 0;
    }
    SCREEN_WIDTH = config.screenWidth;
    SCREEN_HEIGHT = config.screenHeight;
    SShell shell;
    shell.bMessageBoxMode = config.mode == ETamboroMode_MessageBox;
    if (ExtraStartupScriptEnds(config, shell)) return 0;

    std::string problem;
    if (!OpenScreen(config, shell, &problem) || !OpenInput(shell, &problem) || !CreateScreen(shell, &problem))
        return FailStartup(shell, problem.c_str());
    StartServices(shell);
    LoadSettings(config, shell);
    OBStartScreen(shell.manager, shell.universe, shell.inputManager);
    RunScript(kPostStartupScript);

    RunUntilClosed(shell);

    StopServices(shell);
    // Boxes that still wait and the scheduler end while the provider that
    // their loops read is still there.
    if (shell.manager->StopTasks() == S_FALSE) EndWithoutShutDown(shell);
    OBCloseScreenInput(shell.manager, shell.inputManager, shell.provider);
    const int exitCode = CloseSettings(shell);
    CloseScreen(shell);
    // Shut down and saved: end the way the signal asked.
    EndAsSignalled();
    return exitCode;
}
