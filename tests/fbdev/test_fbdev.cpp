// tamboro with --system fbdev on a stand-in framebuffer (fb_standin.c): the
// recovery road to its Done box, keys posted through the command queue, and
// the framebuffer's screens compared with the x11 system's screenshots of
// the same screens under a private Xvfb.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "private_ipc.h"
#include "queue_client.h"
#include "shell_support.h"

using namespace shell_test;

namespace {

constexpr int kStepMs = 60000;
constexpr int kWidth = 1024, kHeight = 600;

// The framebuffer's visible page (from the row the last pan showed) as RGB.
SScreen ReadFramebuffer(const std::string& file) {
    SScreen screen;
    const int first = atoi(ReadFile(file + ".pan").c_str());
    std::ifstream in(file, std::ios::binary);
    in.seekg((std::streamoff)first * kWidth * 4);
    std::string page((size_t)kWidth * kHeight * 4, '\0');
    if (!in.read(&page[0], (std::streamsize)page.size())) return screen;
    screen.width = kWidth;
    screen.height = kHeight;
    screen.rgb.resize((size_t)kWidth * kHeight * 3);
    for (size_t i = 0; i < (size_t)kWidth * kHeight; ++i) {  // B, G, R, A in memory
        screen.rgb[3 * i] = page[4 * i + 2];
        screen.rgb[3 * i + 1] = page[4 * i + 1];
        screen.rgb[3 * i + 2] = page[4 * i];
    }
    return screen;
}

double MeanOf(const SScreen& s) {
    double sum = 0;
    for (unsigned char c : s.rgb) sum += c;
    return s.rgb.empty() ? -1 : sum / (255.0 * s.rgb.size());
}

// Pixels where a colour differs by more than `tolerance`.
int Differing(const SScreen& a, const SScreen& b, int tolerance) {
    int n = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char *p = a.At(x, y), *q = b.At(x, y);
            n += abs(p[0] - q[0]) > tolerance || abs(p[1] - q[1]) > tolerance || abs(p[2] - q[2]) > tolerance;
        }
    return n;
}

// For a look at the screens afterwards (TAMBORO_KEEP_RUNS keeps the folders).
void Keep(const SScreen& s, const std::string& path) {
    if (!getenv("TAMBORO_KEEP_RUNS")) return;
    WriteFile(path, "P6 " + std::to_string(s.width) + " " + std::to_string(s.height) + " 255\n" + s.rgb);
}

// One run of the recovery road to the Done box, with the screen read by
// `grab`: the confirmation box and the Done box once each has settled.
struct SRoad {
    SScreen confirm, done;
};

void RunRoad(CShellRun& run, const std::vector<std::string>& args, const std::string& display,
             const std::function<SScreen()>& grab, SRoad* road) {
    run.SetEnv("TAMBORO_RECOVERY_STEP", "25");
    ASSERT_TRUE(run.Start(args, display));
    CQueueClient client;
    ASSERT_GE(client.WaitForServer(kStepMs), 0) << run.Output();
    // The sample background's mean brightness as drawn; a box's backdrop
    // dims it.
    double plain = -1;
    ASSERT_TRUE(WaitFor([&] {
        const SScreen s = grab();
        plain = MeanOf(s);
        return !run.Running() || plain > 0.1;
    }, kStepMs) && run.Running()) << "nothing drawn\n" << run.Output();
    // A box whose picture has stayed the same for two seconds of looks has
    // settled: two equal looks in a row can both fall between two frames of
    // its drawing on a busy machine.
    auto settledBox = [&](SScreen* shot) {
        SScreen last;
        auto since = std::chrono::steady_clock::now();
        return WaitFor([&] {
            SScreen s = grab();
            const double mean = MeanOf(s);
            const auto now = std::chrono::steady_clock::now();
            const bool same = s.Ok() && last.Ok() && s.rgb == last.rgb && mean > 0.02 && mean < 0.8 * plain;
            if (!same) since = now;
            last = s;
            const bool settled = same && now - since >= std::chrono::seconds(2);
            if (settled) *shot = s;
            return settled || !run.Running();
        }, kStepMs) && run.Running();
    };
    auto press = [&](const std::function<bool()>& done) {
        const char enter[] = {13, 0};
        return WaitFor([&] {
            client.PostInput(enter, sizeof enter);
            return WaitFor(done, 1000);
        }, kStepMs);
    };
    ASSERT_TRUE(settledBox(&road->confirm)) << "no confirmation box\n" << run.Output();
    ASSERT_TRUE(press([&] { return run.ScriptRan("StartRecover"); })) << run.Output();
    ASSERT_TRUE(WaitFor([&] { return atoi(ReadFile(run.Path("recovery.state")).c_str()) == 100 || !run.Running(); },
                        kStepMs));
    ASSERT_TRUE(WaitFor([&] { return run.ScriptRan("StartRecover.end") || !run.Running(); }, kStepMs));
    ASSERT_TRUE(settledBox(&road->done)) << "no Done box\n" << run.Output();
    Keep(road->confirm, run.Path("1-confirm.ppm"));
    Keep(road->done, run.Path("2-done.ppm"));
    ASSERT_TRUE(press([&] { return !run.Running(); })) << run.Output();
    EXPECT_EQ(run.Wait(kStepMs), 0) << run.Output();
    std::vector<std::string> scripts = run.Scripts();
    std::vector<std::string> expected = {"Fastboot.Startup", "Fastboot.PostStartup", "CheckOrblDataReady",
                                         "StartRecover", "StartRecover.end", "Terminate"};
    EXPECT_EQ(scripts, expected) << run.Output();
}

TEST(Fbdev, RecoveryRoadMatchesTheX11Screens) {
    REQUIRE_PRIVATE_IPC();
    SRoad fb, x11;
    {
        CShellRun run;
        const std::string device = run.Path("fb0.bin");
        // Three pages of 1024 x 600 at 32 bits, as the stand-in offers them.
        { std::ofstream create(device, std::ios::binary); }
        ASSERT_EQ(0, truncate(device.c_str(), (off_t)kWidth * kHeight * 4 * 3));
        run.SetEnv("LD_PRELOAD", FB_STANDIN);
        run.SetEnv("FB_STANDIN_FILE", device);
        // No console, keyboard or mouse devices here: keys come through the
        // queue. Start sets DFBARGS itself, so the options go in directfbrc.
        WriteFile(run.Path("home/.directfbrc"),
                  "no-vt\nno-vt-switch\nno-sighandler\n"
                  "disable-module=keyboard\ndisable-module=linux_input\ndisable-module=ps2mouse\n"
                  "disable-module=joystick\ndisable-module=tslib\ndisable-module=mesa_system\n"
                  "disable-module=gl\n");
        RunRoad(run, {"--system", "fbdev"}, "", [&] { return ReadFramebuffer(device); }, &fb);
        if (HasFailure()) return;
    }
    {
        CXvfb x;
        ASSERT_TRUE(x.Ok()) << "Xvfb did not start";
        CShellRun run;
        RunRoad(run, {"--system", "x11"}, x.Display(),
                [&] {
                    const std::string path = run.Path("screen.ppm");
                    return x.Screenshot(path) ? ReadPpm(path) : SScreen();
                },
                &x11);
    }
    ASSERT_TRUE(fb.confirm.Ok() && x11.confirm.Ok() && fb.done.Ok() && x11.done.Ok());
    EXPECT_NE(fb.confirm.rgb, fb.done.rgb) << "the two boxes differ";
    // Both systems draw with DirectFB's software renderer, pointer included:
    // the same screens are the same pixels.
    EXPECT_EQ(0, Differing(fb.confirm, x11.confirm, 0)) << "confirmation box";
    EXPECT_EQ(0, Differing(fb.done, x11.done, 0)) << "Done box";
}

}  // namespace
