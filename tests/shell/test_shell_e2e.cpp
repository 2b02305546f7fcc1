// The whole shell on the DirectFB x11 system under a private Xvfb, in a copy
// of the sample folder: the recovery road from the confirmation box to the
// Done box, its variants, boxes asked for through the queue, and
// message-box mode. Boxes are seen by the backdrop that dims the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "private_ipc.h"
#include "queue_client.h"
#include "shell_support.h"

using namespace shell_test;

namespace {

constexpr int kStepMs = 60000;

class ShellE2E : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_IPC();
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
        plain = x.Mean(0, 0, 1024, 600);
    }

    void Start(std::vector<std::string> args = {}) {
        args.insert(args.begin(), {"--system", "x11"});
        ASSERT_TRUE(run.Start(args, x.Display()));
    }

    // A box is open while its backdrop dims the screen.
    bool Dimmed() {
        double mean = x.Mean(0, 0, 1024, 600);
        // A closed shell leaves the root window black.
        return mean > 0.02 && mean < 0.7 * background;
    }
    void WaitForBox() { ASSERT_TRUE(WaitFor([&] { return Dimmed(); }, kStepMs)) << run.Output(); }
    void WaitForNoBox() { ASSERT_TRUE(WaitFor([&] { return !Dimmed(); }, kStepMs)) << run.Output(); }
    void Shot(const char* name) {
        if (getenv("TAMBORO_KEEP_RUNS")) x.Screenshot(run.Path(name));
    }
    // Presses the keys (again, after a pause) until `done` holds: a box takes
    // keys only once its buttons exist and have the focus.
    bool Press(const std::string& keys, const std::function<bool()>& done) {
        return WaitFor([&] {
            usleep(700000);
            x.Key(keys);
            return WaitFor(done, 3000);
        }, kStepMs);
    }
    bool Ended() { return !run.Running(); }
    int Percent() { return atoi(ReadFile(run.Path("recovery.state")).c_str()); }

    CXvfb x;
    CShellRun run;
    double plain = 0;
    // The sample background's mean brightness, as the screen shows it.
    const double background = 0.2795;
};

TEST_F(ShellE2E, RecoveryRunsToTheDoneBox) {
    run.SetEnv("TAMBORO_RECOVERY_STEP", "25");
    run.SetEnv("TAMBORO_RECOVERY_TIME", "2");
    Start();
    WaitForBox();
    Shot("1-confirm.png");
    EXPECT_FALSE(run.ScriptRan("StartRecover"));
    ASSERT_TRUE(Press("Return", [&] { return run.ScriptRan("StartRecover"); }));
    WaitForNoBox();

    // The update script is polled while the progress window shows.
    ASSERT_TRUE(WaitFor([&] { return Percent() >= 25; }, kStepMs));
    Shot("2-progress.png");
    ASSERT_TRUE(WaitFor([&] { return Percent() >= 75; }, kStepMs));
    Shot("3-progress.png");

    WaitForBox();
    Shot("4-done.png");
    EXPECT_EQ(Percent(), 100);
    // The Done box comes after the recovery script has ended.
    EXPECT_TRUE(run.ScriptRan("StartRecover.end"));
    ASSERT_TRUE(Press("Return", [&] { return Ended(); }));
    EXPECT_EQ(run.Wait(kStepMs), 0) << run.Output();

    std::vector<std::string> scripts = {"Fastboot.Startup", "Fastboot.PostStartup", "CheckOrblDataReady",
                                        "StartRecover", "StartRecover.end", "Terminate"};
    EXPECT_EQ(run.Scripts(), scripts);
    std::vector<std::string> calls = {"create", "slot17", "notify 13 0 0", "slot18", "release"};
    EXPECT_EQ(run.NetworkCalls(), calls);
    std::string config = ReadFile(run.Path("home/.orbilan/config.xml"));
    EXPECT_NE(config.find("<Wallpaper value="), std::string::npos) << config;
    EXPECT_NE(config.find("<WallpaperStyle value="), std::string::npos) << config;
}

TEST_F(ShellE2E, CancelAtTheConfirmationEndsWithoutRecovery) {
    Start();
    WaitForBox();
    // Right on the last button does nothing, so pressing again is safe.
    ASSERT_TRUE(Press("Right Return", [&] { return Ended(); }));
    EXPECT_EQ(run.Wait(kStepMs), 0) << run.Output();
    std::vector<std::string> scripts = {"Fastboot.Startup", "Fastboot.PostStartup", "CheckOrblDataReady",
                                        "Terminate"};
    EXPECT_EQ(run.Scripts(), scripts);
}

TEST_F(ShellE2E, FailedUpdateShowsTheFailedBox) {
    run.SetEnv("TAMBORO_RECOVERY_FAIL", "1");
    Start();
    WaitForBox();
    ASSERT_TRUE(Press("Return", [&] { return run.ScriptRan("StartRecover"); }));
    ASSERT_TRUE(WaitFor([&] { return run.ScriptRan("StartRecover.end"); }, kStepMs));
    WaitForNoBox();
    WaitForBox();
    EXPECT_LT(Percent(), 50);
    ASSERT_TRUE(Press("Return", [&] { return Ended(); }));
    EXPECT_EQ(run.Wait(kStepMs), 0) << run.Output();
    EXPECT_TRUE(run.ScriptRan("Terminate"));
}

// The update script never answers: drawing, the queue's boxes and shut-down
// all go on.
TEST_F(ShellE2E, HungUpdateScriptFreezesNothing) {
    Start();
    run.SetScript("RecoveryUpdate.sh", "echo started >> ./update.log\nexec sleep 600\n");
    WaitForBox();
    ASSERT_TRUE(Press("Return", [&] { return run.ScriptRan("StartRecover"); }));
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(run.Path("update.log")).empty(); }, kStepMs));
    WaitForNoBox();

    CQueueClient client;
    ASSERT_GE(client.WaitForServer(kStepMs), 0);
    // Two boxes at once at the most.
    ASSERT_TRUE(client.AskMessageBox("Done_Message_Title", "Done_Message_Content", 0));
    ASSERT_TRUE(client.AskMessageBox("Unknown_Title", "Unknown_Message", 0));
    ASSERT_TRUE(client.AskMessageBox("Third", "Third", 0));
    std::string reply;
    ASSERT_TRUE(client.WaitReply(kStepMs, &reply));
    EXPECT_EQ(reply, "-1");
    WaitForBox();  // the render thread still draws

    // Keys posted through the queue press the focused box button.
    const char enter[] = {13, 0};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(WaitFor([&] { return Dimmed(); }, kStepMs));
        ASSERT_TRUE(client.PostInput(enter, sizeof enter));
        ASSERT_TRUE(client.WaitReply(kStepMs, &reply)) << "box " << i;
        EXPECT_EQ(reply, "0");
    }
    WaitForNoBox();

    const char power[] = {(char)156, 0};
    ASSERT_TRUE(client.PostInput(power, sizeof power));
    EXPECT_EQ(run.Wait(kStepMs), 0) << run.Output();
    EXPECT_TRUE(run.ScriptRan("Fastboot.Power"));
    EXPECT_TRUE(run.ScriptRan("Terminate"));
}

TEST_F(ShellE2E, MessageBoxModeReturnsThePressedButton) {
    struct {
        const char* style;
        const char* keys;
        int result;
    } cases[] = {
        {"yesnocancel", "Right Return", 2},  // No
        {"okcancel", "Return", 0},           // OK
        {"retrycancel", "Right Return", 3},  // Cancel
    };
    for (const auto& c : cases) {
        CShellRun box;
        ASSERT_TRUE(box.Start({"--system", "x11", "--mode", "message_box", "--mb_title", "Confirm_Message_Title",
                               "--mb_message", "Plain text", "--mb_style", c.style},
                              x.Display()));
        ASSERT_TRUE(WaitFor([&] { return Dimmed(); }, kStepMs)) << box.Output();
        sleep(2);  // the buttons take the focus after the backdrop shows
        ASSERT_TRUE(x.Key(c.keys));
        EXPECT_EQ(box.Wait(kStepMs), c.result) << c.style << box.Output();
        // No recovery, start-up, power or termination script in this mode.
        EXPECT_EQ(box.Scripts(), std::vector<std::string>{"Fastboot.PostStartup"}) << c.style;
        EXPECT_TRUE(box.NetworkCalls().empty());
    }
}

}  // namespace
