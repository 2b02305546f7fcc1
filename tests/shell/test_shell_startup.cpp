// The command line, --help, the extra start-up script and start-up that
// cannot get a screen; then the shut-down road on the dummy system, driven
// through the command queue.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/msg.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "main_options.h"
#include "private_ipc.h"
#include "queue_client.h"
#include "shell_support.h"

using namespace shell_test;

namespace {

constexpr int kRunMs = 60000;

TEST(ShellOptions, SettingKeys) {
    struct {
        const char* option;
        const char* key;
    } cases[] = {
        {"--uix", "__Uix"},
        {"--mb_title", "__MbTitle"},
        {"--dont_save_config", "__DontSaveConfig"},
        {"--foo_bar_baz", "__FooBarBaz"},
        {"--trailing_", "__Trailing"},
        {"--keep-dash", "__Keep-dash"},
    };
    for (const auto& c : cases) EXPECT_EQ(OBOptionSettingKey(c.option), c.key) << c.option;
}

SConfiguration Parse(std::vector<const char*> args) {
    args.insert(args.begin(), "tamboro");
    SConfiguration config;
    processArguments((int)args.size(), args.data(), &config);
    return config;
}

TEST(ShellOptions, DefaultsAndNamedOptions) {
    SConfiguration d = Parse({});
    EXPECT_FALSE(d.bHelp);
    EXPECT_EQ(d.system, "sdl");
    EXPECT_EQ(d.showCursor, 1);
    EXPECT_EQ(d.background, "solvane/background.png");
    EXPECT_EQ(d.mode, 0);
    EXPECT_EQ(d.screenWidth, 1024);
    EXPECT_EQ(d.screenHeight, 600);
    EXPECT_TRUE(d.extraArgs.empty());

    SConfiguration c = Parse({"--system", "x11", "--show_cursor", "0", "--background", "b.png", "--resolution",
                              "800x480", "--extra_startup_script", "sh x.sh", "--sel_item", "-2", "--activate", "1",
                              "--mode", "message_box", "--mb_title", "T"});
    EXPECT_EQ(c.system, "x11");
    EXPECT_EQ(c.showCursor, 0);
    EXPECT_EQ(c.background, "b.png");
    EXPECT_EQ(c.screenWidth, 800);
    EXPECT_EQ(c.screenHeight, 480);
    EXPECT_EQ(c.extraStartupScript, "sh x.sh");
    EXPECT_EQ(c.selItem, -2);
    EXPECT_EQ(c.activate, 1);
    EXPECT_EQ(c.mode, 1);
    // Only the generic options and the three stored ones become settings, in order.
    std::vector<std::pair<std::string, std::string>> settings = {
        {"__SelItem", "-2"}, {"__Activate", "1"}, {"__Mode", "message_box"}, {"__MbTitle", "T"}};
    EXPECT_EQ(c.extraArgs, settings);
}

TEST(ShellOptions, EdgesOfTheLine) {
    SConfiguration help = Parse({"--uix", "a.uix", "--help", "--resolution", "640x480"});
    EXPECT_TRUE(help.bHelp);
    EXPECT_EQ(help.screenWidth, 640);  // parsed all the same
    ASSERT_EQ(help.extraArgs.size(), 1u);

    SConfiguration other = Parse({"--mode", "message_boxes"});
    EXPECT_EQ(other.mode, 0);
    ASSERT_EQ(other.extraArgs.size(), 1u);
    EXPECT_EQ(other.extraArgs[0].first, "__Mode");

    // What follows the height is not read: a refresh rate or a blank.
    for (const char* good : {"800x480@60", "800x480 ", "800x480"}) {
        SConfiguration c = Parse({"--resolution", good});
        EXPECT_EQ(c.screenWidth, 800) << good;
        EXPECT_EQ(c.screenHeight, 480) << good;
    }
    for (const char* bad : {"800", "800x", "x480", "0x480", "800x-1", "-800x480@60"}) {
        SConfiguration c = Parse({"--resolution", bad});
        EXPECT_EQ(c.screenWidth, 1024) << bad;
        EXPECT_EQ(c.screenHeight, 600) << bad;
    }

    // Loose words and "--" are skipped; an option's value may look like an option.
    SConfiguration loose = Parse({"word", "--", "--uix", "--help", "--last_one"});
    EXPECT_FALSE(loose.bHelp);
    ASSERT_EQ(loose.extraArgs.size(), 1u);
    EXPECT_EQ(loose.extraArgs[0], std::make_pair(std::string("__Uix"), std::string("--help")));
}

// Each program's usage text against the file its users see it in.
TEST(ShellOptions, EachProgramsUsage) {
    struct {
        EOBProgram program;
        const char* file;
        size_t lines;
    } cases[] = {
        {EOBProgram_Tamboro, "usage.txt", 78},
        {EOBProgram_Setuvo, "usage_setuvo.txt", 87},
        {EOBProgram_Welkara, "usage_welkara.txt", 77},
    };
    for (const auto& c : cases) {
        char* text = nullptr;
        size_t size = 0;
        FILE* out = open_memstream(&text, &size);
        ASSERT_NE(out, nullptr);
        ShowHelp(out, c.program);
        fclose(out);
        const std::string printed(text, size);
        free(text);
        EXPECT_EQ(printed, ReadFile(c.file)) << c.file;
        EXPECT_EQ((size_t)std::count(printed.begin(), printed.end(), '\n'), c.lines) << c.file;
    }
}

TEST(ShellProgram, HelpPrintsTheUsageAndStartsNothing) {
    CShellRun run;
    ASSERT_TRUE(run.Start({"--background", "x.png", "--help"}));
    EXPECT_EQ(run.Wait(kRunMs), 0);
    EXPECT_EQ(run.Output(), ReadFile("usage.txt"));
    EXPECT_TRUE(run.Scripts().empty());
}

// DirectFB 1.7 crashes on one of its own threads after a start that
// failed, so a system that cannot start is said before DirectFB is asked.
TEST(ShellProgram, ASystemThatCannotStartIsSaidBeforeDirectFBStarts) {
    struct {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::pair<std::string, const char*>> env;  // a null value unsets
        const char* said;
    } cases[] = {
        {"x11, no DISPLAY", {"--system", "x11"}, {{"DISPLAY", nullptr}}, "cannot open display"},
        {"x11, empty DISPLAY", {"--system", "x11"}, {{"DISPLAY", ""}}, "cannot open display"},
        {"x11, no server", {"--system", "x11"}, {{"DISPLAY", ":64999"}}, "cannot open display"},
        // The default system, which Debian's DirectFB does not carry.
        {"sdl", {}, {}, "no graphics system \"sdl\" is installed"},
        {"unknown", {"--system", "vga16"}, {}, "no graphics system \"vga16\" is installed"},
        {"fbdev, no device", {"--system", "fbdev"}, {{"FRAMEBUFFER", "/dev/no-such-fb"}},
         "cannot open the framebuffer /dev/no-such-fb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CShellRun run;
        for (const auto& e : c.env) {
            if (e.second) run.SetEnv(e.first, e.second);
            else run.UnsetEnv(e.first);
        }
        ASSERT_TRUE(run.Start(c.args));
        EXPECT_EQ(run.Wait(kRunMs), 1);
        const std::string out = run.Output();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_EQ(out.find("DirectFB"), std::string::npos) << "DirectFB was started:\n" << out;
        // Start-up ends as other failed start-ups do.
        EXPECT_EQ(run.Scripts(), std::vector<std::string>{"Terminate"});
    }
}

TEST(ShellProgram, ExtraStartupScriptStatusOneEndsBeforeDrawing) {
    struct {
        std::vector<std::string> args;
        int status;
        std::vector<std::string> scripts;
    } cases[] = {
        {{}, 1, {"extra", "Fastboot.Power", "Terminate"}},
        {{"--mode", "message_box"}, 1, {"extra"}},
    };
    for (const auto& c : cases) {
        CShellRun run;
        run.SetScript("Extra.sh", ". ./Scripts/log.inc.sh\nlog_run extra\nexit " + std::to_string(c.status) + "\n");
        std::vector<std::string> args = c.args;
        // No screen exists for this run: it must end before it needs one.
        args.insert(args.end(), {"--system", "no_such_system", "--extra_startup_script", "sh ./Scripts/Extra.sh"});
        ASSERT_TRUE(run.Start(args));
        EXPECT_EQ(run.Wait(kRunMs), 0);
        EXPECT_EQ(run.Scripts(), c.scripts);
    }
}

// Starts the shell on the dummy system, waits until its confirmation box is
// open and sets "Probe" to 42 over the queue, reading it back.
void StartWithProbeSetting(CShellRun& run, CQueueClient& client) {
    ASSERT_TRUE(run.Start({"--system", "dummy"}));
    ASSERT_GE(client.WaitForServer(kRunMs), 0) << run.Output();
    ASSERT_TRUE(WaitFor([&] { return run.ScriptRan("CheckOrblDataReady"); }, kRunMs));
    ASSERT_TRUE(client.SetSetting("Probe", "42"));
    ASSERT_TRUE(client.AskSetting("Probe"));
    std::string reply;
    ASSERT_TRUE(client.WaitReply(kRunMs, &reply));
    ASSERT_EQ(reply, "42");
}

// The start-up script holds the shell after its queue opened and before its
// settings exist: sets sent then are all kept, and gets sent then are
// answered with their values once the settings are there, not with empty
// texts.
TEST(ShellProgram, SettingsRequestsBeforeTheSettingsExistAreKeptAndAnswered) {
    REQUIRE_PRIVATE_IPC();
    CShellRun run;
    run.SetScript("Fastboot.Startup.sh", ". ./Scripts/log.inc.sh\nlog_run Fastboot.Startup\n"
                                         "while [ -e ./hold ]; do sleep 0.05; done\n");
    WriteFile(run.Path("hold"), "");
    ASSERT_TRUE(run.Start({"--system", "dummy"}));
    CQueueClient client;
    ASSERT_GE(client.WaitForServer(kRunMs), 0) << run.Output();
    ASSERT_TRUE(WaitFor([&] { return run.ScriptRan("Fastboot.Startup"); }, kRunMs)) << run.Output();

    // Few enough that the queue's default size holds them all at once.
    constexpr int kRequests = 20;
    for (int i = 0; i < kRequests; ++i)
        ASSERT_TRUE(client.SetSetting(("Early" + std::to_string(i)).c_str(), std::to_string(100 + i).c_str())) << i;
    for (int i = 0; i < kRequests; ++i) ASSERT_TRUE(client.AskSetting(("Early" + std::to_string(i)).c_str())) << i;
    ASSERT_EQ(unlink(run.Path("hold").c_str()), 0);
    for (int i = 0; i < kRequests; ++i) {
        std::string reply;
        ASSERT_TRUE(client.WaitReply(kRunMs, &reply)) << i << "\n" << run.Output();
        EXPECT_EQ(reply, std::to_string(100 + i)) << "get " << i;
    }

    const char power[] = {(char)156, 0};
    ASSERT_TRUE(client.PostInput(power, sizeof power));
    EXPECT_EQ(run.Wait(kRunMs), 0) << run.Output();
    const std::string config = ReadFile(run.Path("home/.orbilan/config.xml"));
    for (int i = 0; i < kRequests; ++i)
        EXPECT_NE(config.find("<Early" + std::to_string(i) + " value=\"" + std::to_string(100 + i) + "\"/>"),
                  std::string::npos)
            << i << "\n" << config;
}

// On the dummy system the confirmation box waits; input code 156 from the
// queue runs the power script and shuts the shell down with the box open.
TEST(ShellProgram, PowerCodeFromTheQueueShutsDownWithTheBoxOpen) {
    REQUIRE_PRIVATE_IPC();
    CShellRun run;
    CQueueClient client;
    ASSERT_NO_FATAL_FAILURE(StartWithProbeSetting(run, client));

    const char power[] = {(char)156, 0};
    ASSERT_TRUE(client.PostInput(power, sizeof power));
    EXPECT_EQ(run.Wait(kRunMs), 0) << run.Output();
    std::vector<std::string> expected = {"Fastboot.Startup", "Fastboot.PostStartup", "CheckOrblDataReady",
                                         "Fastboot.Power", "Terminate"};
    EXPECT_EQ(run.Scripts(), expected);
    EXPECT_FALSE(run.ScriptRan("StartRecover"));
    EXPECT_LT(msgget(CTamboroServer::kQueueKey, 0), 0) << "the queue outlived the shell";
}

TEST(ShellProgram, StopSignalsShutDownAndKeepTheSettings) {
    REQUIRE_PRIVATE_IPC();
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        CShellRun run;
        CQueueClient client;
        ASSERT_NO_FATAL_FAILURE(StartWithProbeSetting(run, client));

        ASSERT_TRUE(run.Signal(signal));
        EXPECT_EQ(run.Wait(kRunMs), -1) << run.Output();
        EXPECT_EQ(run.EndSignal(), signal) << "ends by the signal once it has shut down\n" << run.Output();
        const std::string config = ReadFile(run.Path("home/.orbilan/config.xml"));
        EXPECT_NE(config.find("<Probe value=\"42\"/>"), std::string::npos) << config << run.Output();
        EXPECT_TRUE(run.ScriptRan("Terminate"));
        EXPECT_FALSE(run.ScriptRan("StartRecover"));
        EXPECT_LT(msgget(CTamboroServer::kQueueKey, 0), 0) << "the queue outlived the shell";
    }
}

// A save that cannot write: the settings' folder is taken by a file, or the
// disk is full (a file-size limit that the old file is already beyond, so the
// new one cannot be written to its end). The shell says so once (the failed
// save at the end and the service's last release alike) and ends with 1, by
// the power code or by its signal after shutting down; the old file stays.
TEST(ShellProgram, SettingsThatCannotBeSavedAreSaidOnceAndEndTheRunWithOne) {
    REQUIRE_PRIVATE_IPC();
    // Old settings of about 96 KiB; the run's files may take 64 KiB.
    std::string big = "<MenuSetting>\n";
    for (int i = 0; i < 96; ++i)
        big += "    <Old" + std::to_string(i) + " value=\"" + std::string(1000, 'x') + "\"/>\n";
    big += "</MenuSetting>\n";
    const struct {
        const char* what;
        std::function<void(CShellRun&)> block;
        const char* kept;  // the file that keeps what it had
        std::string contents;
        const char* reason;
    } causes[] = {
        {"folder taken by a file", [](CShellRun& run) { WriteFile(run.Path("home/.orbilan"), "not a folder"); },
         "home/.orbilan", "not a folder", "Not a directory"},
        {"full disk",
         [&](CShellRun& run) {
             ASSERT_EQ(mkdir(run.Path("home/.orbilan").c_str(), 0700), 0);
             WriteFile(run.Path("home/.orbilan/config.xml"), big);
             run.SetFileSizeLimit(64 * 1024);
         },
         "home/.orbilan/config.xml", big, "File too large"},
    };
    for (const auto& cause : causes) {
        for (int signal : {0, SIGTERM}) {
            SCOPED_TRACE(std::string(cause.what) + ", " + (signal ? strsignal(signal) : "power code"));
            CShellRun run;
            ASSERT_NO_FATAL_FAILURE(cause.block(run));
            CQueueClient client;
            ASSERT_NO_FATAL_FAILURE(StartWithProbeSetting(run, client));

            if (signal) {
                ASSERT_TRUE(run.Signal(signal));
                EXPECT_EQ(run.Wait(kRunMs), -1) << run.Output();
                EXPECT_EQ(run.EndSignal(), signal) << run.Output();
            } else {
                const char power[] = {(char)156, 0};
                ASSERT_TRUE(client.PostInput(power, sizeof power));
                EXPECT_EQ(run.Wait(kRunMs), 1) << run.Output();
            }
            const std::string out = run.Output();
            const std::string line = "Settings are not saved: " + run.Path("home/.orbilan/config.xml") +
                                     " cannot be written (" + cause.reason + "); the file keeps what it had\n";
            const size_t at = out.find(line);
            EXPECT_NE(at, std::string::npos) << out;
            EXPECT_EQ(out.find("Settings are not saved", at + 1), std::string::npos) << "said more than once:\n"
                                                                                     << out;
            EXPECT_EQ(ReadFile(run.Path(cause.kept)), cause.contents);
            // Nor is a part of the new file left beside it.
            if (DIR* folder = opendir(run.Path("home/.orbilan").c_str())) {
                while (const dirent* entry = readdir(folder))
                    EXPECT_TRUE(entry->d_name[0] == '.' || std::string(entry->d_name) == "config.xml")
                        << entry->d_name;
                closedir(folder);
            }
        }
    }
}

// A stop signal while a start-up script still runs is kept, and acted on
// once the script has ended.
TEST(ShellProgram, InterruptWhileThePostStartupScriptRunsIsNotLost) {
    REQUIRE_PRIVATE_IPC();
    CShellRun run;
    run.SetScript("Fastboot.PostStartup.sh", ". ./Scripts/log.inc.sh\nlog_run Fastboot.PostStartup\nsleep 2\n");
    ASSERT_TRUE(run.Start({"--system", "dummy"}));
    ASSERT_TRUE(WaitFor([&] { return run.ScriptRan("Fastboot.PostStartup"); }, kRunMs)) << run.Output();
    ASSERT_TRUE(run.Signal(SIGINT));
    EXPECT_EQ(run.Wait(kRunMs), -1) << run.Output();
    EXPECT_EQ(run.EndSignal(), SIGINT) << run.Output();
    EXPECT_TRUE(run.ScriptRan("Terminate"));
}

}  // namespace
