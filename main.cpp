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
    SStartup s;
    s.bMessageBoxMode = config.mode == ETamboroMode_MessageBox;
    const bool normalMode = !s.bMessageBoxMode;

    if (!config.extraStartupScript.empty() && RunScript(config.extraStartupScript.c_str()) == 1) {
        if (normalMode) {
            RunScript(kPowerScript);
            RunScript(kTerminateScript);
        }
        return 0;
    }

    if (config.system == "x11") OBSetX11Defaults();
    std::string problem;
    if (!OBCanStartSystem(config.system, &problem)) return FailStartup(s, problem.c_str());

    LeaveStopSignalsToTheShell();
    if (FAILED(OBCreateGraphicUniverse(&s.universe)) || !s.universe) {
        s.universe = nullptr;
        return FailStartup(s, "the graphic universe cannot be created");
    }
    s.universe->SetOption("System", config.system.c_str());
    s.universe->SetOption("Background", config.background.c_str());
    if (FAILED(s.universe->Open(SCREEN_WIDTH, SCREEN_HEIGHT, config.showCursor != 0 ? 255 : 0)))
        return FailStartup(s, "the screen cannot be opened");
    s.universe->SetCycleTime(kCycleTime);
    // The start-up wallpaper shows this picture at the first frame: it is
    // decoded while the start-up script, the settings and the theme load.
    if (!config.background.empty())
        OBPreparePictureFile(s.universe, config.background.c_str(), SCREEN_WIDTH, SCREEN_HEIGHT, true);
    // After DirectFB has set up its own handlers, which would end the
    // program without the shut-down.
    CatchStopSignals();

    if (FAILED(OBCreateInputManager(&s.inputManager)) || !s.inputManager) {
        s.inputManager = nullptr;
        return FailStartup(s, "the input manager cannot be created");
    }
    s.inputManager->Open();

    if (FAILED(OBCreateGraphicInputProvider(s.universe, &s.provider)) || !s.provider) {
        s.provider = nullptr;
        return FailStartup(s, "the input provider cannot be created");
    }
    s.provider->Open(s.inputManager);

    CRecoveryMenuManager* manager = new (std::nothrow) CRecoveryMenuManager;
    if (!manager) return FailStartup(s, "the screen cannot be created");
    manager->AddRef();
    manager->SetMessageBoxMode(s.bMessageBoxMode ? TRUE : FALSE);
    s.inputManager->SetInputFilter(static_cast<IOBInputFilter*>(manager));
    manager->SetInputProvider(s.provider);
    manager->Register(Domain_InputProvider, s.provider);

    CTamboroServer* server = nullptr;
    COBNetworkLibrary netLibrary;
    if (normalMode) {
        server = new CTamboroServer;
        // The queue opens before the settings exist; gets and sets wait.
        server->HoldSettingsRequests();
        server->Open(static_cast<IOBMediaEnvironment*>(manager));
        RunScript(kStartupScript);
        netLibrary.Load(OB_NETWORK_LIBRARY, "main", 216, "main");
    }
    IOBNetworkManager* network = netLibrary.Manager();

    IOBAppSettingsEx* settings = nullptr;
    if (SUCCEEDED(manager->CreateComponent(OBRoleID_ApplicationTools, 0, nullptr, IID_IOBAppSettingsEx,
                                           reinterpret_cast<void**>(&settings))) &&
        settings) {
        manager->Register(Domain_GlobalService, settings);
        if (!config.background.empty()) settings->SetString("_Background", config.background.c_str());
        for (const auto& arg : config.extraArgs) {
            if (FAILED(settings->SetString(arg.first.c_str(), arg.second.c_str())))
                fprintf(stderr, "tamboro: option setting %s is not kept\n", arg.first.c_str());
        }
    } else {
        settings = nullptr;
    }
    if (server) server->SettingsSettled();
    if (network) manager->Register(Domain_NetworkManager, network);

    manager->Open(s.universe, s.inputManager);
    manager->Start();
    s.universe->Start();
    RunScript(kPostStartupScript);

    bool leaving = false;
    while (!manager->IsClosed()) {
        if (g_stopSignal && !leaving) {
            fprintf(stderr, "tamboro: signal %d, shutting down\n", (int)g_stopSignal);
            manager->LeaveInputManager();
            leaving = true;
        }
        usleep(kPollInterval);
    }

    if (normalMode) {
        netLibrary.NotifyShutdown();
        server->Close();
        delete server;
    }
    // Boxes that still wait and the scheduler end while the provider that
    // their loops read is still there.
    if (manager->StopTasks() == S_FALSE) {
        // The rest of the shut-down would wait on the worker that the box
        // holds: keep the settings, end the session and leave at once.
        int code = s.bMessageBoxMode && settings ? (int)settings->GetDWORD("_MbResult", 0) : 0;
        if (settings && FAILED(settings->Save()) && !s.bMessageBoxMode) code = 1;
        if (normalMode) RunScript(kTerminateScript);
        fprintf(stderr, "tamboro: ending without the rest of the shut-down\n");
        fflush(nullptr);
        if (const int stop = g_stopSignal) {
            signal(stop, SIG_DFL);
            raise(stop);
        }
        _exit(code);
    }
    manager->Unregister(Domain_InputProvider);
    s.provider->Close();
    // The closed flag comes up inside the round that takes the console off
    // the input stack, and the provider lets that round go on before it
    // dispatches: the round must have returned before the input manager
    // closes, or both would release the console's place on the stack.
    manager->JoinInputThread();
    s.inputManager->Close();
    s.provider->Release();
    s.inputManager->Release();
    manager->Close();

    int exitCode = 0;
    if (s.bMessageBoxMode && settings) exitCode = (int)settings->GetDWORD("_MbResult", 0);
    // The service says why a save failed; the run's settings are lost, so the
    // shell ends with 1 (a message box's answer stays its code).
    if (settings && FAILED(settings->Save()) && !s.bMessageBoxMode) exitCode = 1;
    if (settings) settings->Release();
    manager->Unregister(Domain_GlobalService);

    if (normalMode) {
        RunScript(kTerminateScript);
        if (network) {
            manager->Unregister(Domain_NetworkManager);
            netLibrary.Stop();
        }
    }
    manager->Release();
    netLibrary.Unload();
    OBDropPreparedPicture();
    s.universe->Close();
    s.universe->Release();
    if (const int stop = g_stopSignal) {
        // Shut down and saved: end the way the signal asked, so the sender
        // sees it.
        signal(stop, SIG_DFL);
        raise(stop);
    }
    return exitCode;
}
