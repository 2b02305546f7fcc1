// The whole shell on the DirectFB x11 system under a private Xvfb, in a copy
// of the sample folder: the recovery road from the confirmation box to the
// Done box, its variants, boxes asked for through the queue, and
// message-box mode. Boxes are seen by the backdrop that dims the screen.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "private_ipc.h"
#include "queue_client.h"
#include "shell_support.h"

using namespace shell_test;

namespace {

constexpr int kStepMs = 60000;

// The progress window on the 1024 x 600 screen: the window at 256, 100
// (512 x 300) with the sample theme's client borders 12 (left and right) and
// 31 (top); in its 488-unit client area the bar 450 x 35 in the middle at
// 19, 175, the label on its right end at 424, 150, the message at 50, 60.
constexpr int kWindowX = 256, kWindowY = 100, kWindowW = 512, kWindowH = 300;
constexpr int kClientX = kWindowX + 12, kClientY = kWindowY + 31;
constexpr int kBarX = kClientX + 19, kBarY = kClientY + 175, kBarW = 450, kBarH = 35;
constexpr int kLabelX = kBarX + 405, kLabelY = kBarY - 25, kLabelW = kWindowX + kWindowW - 12 - kLabelX,
              kLabelH = kBarY - kLabelY;
// A row through the faces of a message box's buttons.
constexpr int kButtonRow = 356;
constexpr int kMessageX = kClientX + 50, kMessageY = kClientY + 60, kMessageW = 400, kMessageH = 100;

// Pixels of a rectangle bright enough in all three colours to be the white
// text on the dark window face.
int TextPixels(const SScreen& s, int x, int y, int w, int h) {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) {
            const unsigned char* p = s.At(i, j);
            n += p[0] > 180 && p[1] > 180 && p[2] > 180;
        }
    return n;
}

// Columns of the bar's middle row that show the blue fill (the empty groove
// is dark, the thumb grey).
int FilledWidth(const SScreen& s) {
    int n = 0;
    for (int i = kBarX; i < kBarX + kBarW; ++i) {
        const unsigned char* p = s.At(i, kBarY + kBarH / 2);
        n += p[2] > 150 && p[2] > p[0] + 60;
    }
    return n;
}

// The window face and the frame's colours of the sample theme.
bool IsFace(const unsigned char* p) { return abs(p[0] - 42) + abs(p[1] - 47) + abs(p[2] - 56) < 20; }
bool IsFrame(const unsigned char* p) { return p[0] > 200 && p[1] > 130 && p[1] < 200 && p[2] < 80; }

// First and last position along a row (or a column) where `match` holds;
// {-1, -1} when nowhere.
std::pair<int, int> Span(const SScreen& s, bool row, int at, int from, int to,
                         const std::function<bool(const unsigned char*)>& match) {
    std::pair<int, int> span{-1, -1};
    for (int i = from; i < to; ++i) {
        if (!match(row ? s.At(i, at) : s.At(at, i))) continue;
        if (span.first < 0) span.first = i;
        span.second = i;
    }
    return span;
}

// The progress window's layout as the screen shows it: the window where it
// is placed, the bar in the middle of it, and the label's text wholly above
// the bar.
void ExpectProgressLayout(const SScreen& s) {
    const auto across = Span(s, true, kWindowY + kWindowH / 2, 0, 1024, IsFrame);
    const auto down = Span(s, false, kWindowX + kWindowW / 2, 0, 600, IsFrame);
    // The frame's orange ring runs one pixel inside the window's edge.
    EXPECT_EQ(across, std::make_pair(kWindowX + 1, kWindowX + kWindowW - 2)) << "window columns";
    EXPECT_EQ(down, std::make_pair(kWindowY + 1, kWindowY + kWindowH - 2)) << "window rows";
    const int barRow = kBarY + kBarH / 2;
    const auto bar = Span(s, true, barRow, across.first + 1, across.second, [](const unsigned char* p) {
        return !IsFace(p) && !IsFrame(p);
    });
    ASSERT_GE(bar.first, 0) << "no bar on row " << barRow;
    EXPECT_NEAR(bar.first - across.first, across.second - bar.second, 1) << "the bar is off-centre";
    // The bar's rows, from its middle row out, on a column the label does not reach.
    std::pair<int, int> barRows{barRow, barRow};
    while (barRows.first > kClientY && !IsFace(s.At(bar.first + 40, barRows.first - 1))) --barRows.first;
    while (barRows.second < kWindowY + kWindowH - 2 && !IsFace(s.At(bar.first + 40, barRows.second + 1)))
        ++barRows.second;
    int textBottom = -1;
    for (int j = kClientY; j < kWindowY + kWindowH - 1; ++j)
        if (TextPixels(s, bar.second - 60, j, 60, 1) > 0 && (j < barRows.first || j > barRows.second)) textBottom = j;
    ASSERT_GE(textBottom, 0) << "no label text near the bar's right end";
    EXPECT_LT(textBottom, barRows.first) << "the label reaches into the bar";
    EXPECT_EQ(TextPixels(s, bar.second - 60, barRows.first, 60, barRows.second - barRows.first + 1), 0)
        << "label text inside the bar";
}

std::string LabelPixels(const SScreen& s) {
    std::string bytes;
    for (int j = kLabelY; j < kLabelY + kLabelH; ++j)
        bytes.append(reinterpret_cast<const char*>(s.At(kLabelX, j)), (size_t)kLabelW * 3);
    return bytes;
}

class ShellE2E : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_IPC();
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
        plain = x.Mean(0, 0, 1024, 600);
    }
    void TearDown() override { EXPECT_EQ(x.Gone(), -1) << "Xvfb ended during the test:\n" << x.Log(); }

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
    // Both waits end early when the shell has gone.
    void WaitForBox() {
        ASSERT_TRUE(WaitFor([&] { return Dimmed() || Ended(); }, kStepMs) && !Ended()) << run.Output();
    }
    void WaitForNoBox() {
        ASSERT_TRUE(WaitFor([&] { return !Dimmed() || Ended(); }, kStepMs) && !Ended()) << run.Output();
    }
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
    SScreen Grab() {
        const std::string path = run.Path("screen.ppm");
        return x.Screenshot(path) ? ReadPpm(path) : SScreen();
    }
    bool Ended() { return !run.Running(); }
    // A box takes keys once one of its buttons has the focus, which shows
    // as a blue face on the buttons' row.
    bool ButtonFocused() {
        const SScreen s = Grab();
        int blue = 0;
        for (int i = 256; s.Ok() && i < 768; ++i) {
            const unsigned char* p = s.At(i, kButtonRow);
            blue += p[2] > 150 && p[2] > p[0] + 60;
        }
        return blue > 50;
    }
    int Percent() { return atoi(ReadFile(run.Path("recovery.state")).c_str()); }

    CXvfb x;
    CShellRun run;
    double plain = 0;
    // The sample background's mean brightness, as the screen shows it.
    const double background = 0.2795;
};

TEST_F(ShellE2E, RecoveryRunsToTheDoneBox) {
    // Ten small steps keep each percentage on screen for a while.
    run.SetEnv("TAMBORO_RECOVERY_STEP", "10");
    run.SetEnv("TAMBORO_RECOVERY_TIME", "2");
    Start();
    WaitForBox();
    Shot("1-confirm.png");
    EXPECT_FALSE(run.ScriptRan("StartRecover"));
    ASSERT_TRUE(Press("Return", [&] { return run.ScriptRan("StartRecover"); }));
    WaitForNoBox();

    // The update script is polled while the progress window shows: its
    // message and label are drawn and the bar fills up.
    SScreen first;
    ASSERT_TRUE(WaitFor([&] {
        first = Grab();
        return first.Ok() && TextPixels(first, kLabelX, kLabelY, kLabelW, kLabelH) > 10 && FilledWidth(first) > 0;
    }, kStepMs)) << "no progress label and bar on screen\n" << run.Output();
    EXPECT_GT(TextPixels(first, kMessageX, kMessageY, kMessageW, kMessageH), 200) << "the progress message shows";
    EXPECT_GT(TextPixels(first, 256, 100, 512, 31), 50) << "the progress window's title shows";
    ExpectProgressLayout(first);
    Shot("2-progress.png");
    SScreen later;
    ASSERT_TRUE(WaitFor([&] {
        later = Grab();
        return later.Ok() && FilledWidth(later) >= FilledWidth(first) + kBarW / 10;
    }, kStepMs)) << "the bar stays at " << FilledWidth(first) << " pixels";
    EXPECT_NE(LabelPixels(later), LabelPixels(first)) << "the label follows the bar";
    EXPECT_GT(TextPixels(later, kLabelX, kLabelY, kLabelW, kLabelH), 10);
    ExpectProgressLayout(later);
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
    // The backdrop may show before the buttons take keys: move the focus to
    // Cancel until its face turns blue, then confirm. Right on the last
    // button does nothing, so pressing again is safe. The faces' top rows,
    // above the labels, of the OK and Cancel buttons:
    const auto cancelFocused = [&] { return x.Mean(583, 356, 100, 5) > x.Mean(460, 356, 100, 5) + 0.08; };
    ASSERT_TRUE(Press("Right", cancelFocused)) << run.Output();
    ASSERT_TRUE(Press("Return", [&] { return Ended(); }));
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
    // It hangs until the run's folder is removed, so it outlives the shell
    // but not the test.
    run.SetScript("RecoveryUpdate.sh", "echo started >> ./update.log\nwhile [ -e ./update.log ]; do sleep 1; done\n");
    WaitForBox();
    ASSERT_TRUE(Press("Return", [&] { return run.ScriptRan("StartRecover"); }));
    ASSERT_TRUE(WaitFor([&] { return !ReadFile(run.Path("update.log")).empty(); }, kStepMs));
    WaitForNoBox();

    CQueueClient client;
    ASSERT_GE(client.WaitForServer(kStepMs), 0);
    // Two boxes at once at the most.
    ASSERT_TRUE(client.AskMessageBox("Done_Message_Title", "Done_Message_Content", 0));
    // Bits outside the button set and default button mean nothing: OK and
    // Cancel with Cancel as default.
    ASSERT_TRUE(client.AskMessageBox("Unknown_Title", "Unknown_Message", 0x10101u));
    ASSERT_TRUE(client.AskMessageBox("Third", "Third", 0));
    std::string reply;
    ASSERT_TRUE(client.WaitReply(kStepMs, &reply));
    EXPECT_EQ(reply, "-1");
    WaitForBox();  // the render thread still draws

    // Keys posted through the queue press the focused box button. A key
    // that comes before the next box has the focus is lost, so Enter is
    // posted again until both boxes have answered; one more Enter with no
    // box open does nothing.
    const char enter[] = {13, 0};
    std::vector<std::string> replies;
    ASSERT_TRUE(WaitFor([&] {
        if (!client.PostInput(enter, sizeof enter)) return false;
        while (replies.size() < 2 && client.WaitReply(3000, &reply)) replies.push_back(reply);
        return replies.size() == 2;
    }, kStepMs)) << replies.size() << " boxes answered\n" << run.Output();
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, (std::vector<std::string>{"0", "3"}));
    WaitForNoBox();

    const char power[] = {(char)156, 0};
    ASSERT_TRUE(client.PostInput(power, sizeof power));
    EXPECT_EQ(run.Wait(kStepMs), 0) << run.Output();
    // What ran and what the shell said, should either script be missing.
    const std::string told = "scripts:\n" + ReadFile(run.Path("scripts.log")) + "output:\n" + run.Output();
    EXPECT_TRUE(run.ScriptRan("Fastboot.Power")) << told;
    EXPECT_TRUE(run.ScriptRan("Terminate")) << told;
}

TEST_F(ShellE2E, MessageBoxModeReturnsThePressedButton) {
    struct {
        const char* style;
        const char* keys;
        int result;
        bool bare;  // typed as the README has it: no DirectFB settings in the environment
    } cases[] = {
        {"yesnocancel", "Right Return", 2, false},  // No
        {"okcancel", "Return", 0, true},            // OK
        {"retrycancel", "Right Return", 3, false},  // Cancel
    };
    for (const auto& c : cases) {
        CShellRun box;
        if (c.bare) {
            box.UnsetEnv("DFBARGS");
            box.UnsetEnv("allow_rgb10_configs");
        }
        ASSERT_TRUE(box.Start({"--system", "x11", "--mode", "message_box", "--mb_title", "Confirm_Message_Title",
                               "--mb_message", "Plain text", "--mb_style", c.style},
                              x.Display()));
        ASSERT_TRUE(WaitFor([&] { return ButtonFocused() || !box.Running(); }, kStepMs) && box.Running())
            << box.Output();
        ASSERT_TRUE(x.Key(c.keys));
        EXPECT_EQ(box.Wait(kStepMs), c.result) << c.style << box.Output();
        // No recovery, start-up, power or termination script in this mode.
        EXPECT_EQ(box.Scripts(), std::vector<std::string>{"Fastboot.PostStartup"}) << c.style;
        EXPECT_TRUE(box.NetworkCalls().empty());
    }
}

}  // namespace
