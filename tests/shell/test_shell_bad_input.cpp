// The whole shell on the dummy system with hostile or careless files in its
// working folder and home folder: it runs on, shuts down in order, stays
// within a bounded memory and says what it refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "png_support.h"
#include "private_ipc.h"
#include "queue_client.h"
#include "shell_support.h"

using namespace shell_test;

namespace {

constexpr int kRunMs = 120000;
// The sample run stays far below this, with the sanitizers too; each of the
// faults below took gigabytes or ended the shell.
constexpr long kPeakRssKb = 512 * 1024;

// `depth` elements named e nested inside the root element `root`.
std::string Nested(const std::string& root, size_t depth) {
    std::string text = "<" + root + ">";
    text.reserve(depth * 8 + 64);
    for (size_t i = 0; i < depth; ++i) text += "<e>";
    for (size_t i = 0; i < depth; ++i) text += "</e>";
    return text + "</" + root + ">\n";
}

struct SBadInput {
    const char* name;
    std::function<void(CShellRun&)> prepare;
    std::vector<std::string> args;
    // What the shell says about the file it refused.
    std::string report;
    // Checks after the shut-down.
    std::function<void(CShellRun&)> after;
};

TEST(ShellBadInput, RunsOnAndShutsDownInOrder) {
    REQUIRE_PRIVATE_IPC();
    const SBadInput cases[] = {
        {"language table nested 100000 deep",
         [](CShellRun& run) { WriteFile(run.Path("Language/en_US.xml"), Nested("SolvaneLanguage", 100000)); },
         {},
         "Language table Language/en_US.xml cannot be read",
         nullptr},
        {"settings file nested 100000 deep",
         [](CShellRun& run) {
             ASSERT_EQ(0, system(("mkdir -p '" + run.Path("home/.orbilan") + "'").c_str()));
             WriteFile(run.Path("home/.orbilan/config.xml"), Nested("MenuSetting", 100000));
         },
         {},
         "/home/.orbilan/config.xml cannot be read",
         [](CShellRun& run) {
             // The shut-down saved a settings file of the usual shape over it.
             std::string saved = ReadFile(run.Path("home/.orbilan/config.xml"));
             EXPECT_EQ(0u, saved.find("<MenuSetting>\n")) << saved.substr(0, 200);
             EXPECT_EQ(std::string::npos, saved.find("<e>"));
         }},
        {"theme borders of 20000 design units",
         [](CShellRun& run) {
             std::string theme = ReadFile(run.Path("Config/Moravel.uix"));
             theme = std::regex_replace(theme, std::regex("([vh]borders[123]?)=\"[^\"]*\""),
                                        "$1=\"20000,20000,20000\"");
             WriteFile(run.Path("Config/Moravel.uix"), theme);
         },
         {},
         "Theme value vborders=\"20000,20000,20000\" is held to the screen's 1024 x 600 design units",
         nullptr},
        {"theme picture a million pixels wide",
         [](CShellRun& run) {
             WriteFile(run.Path("Config/Moravel/window_0.png"), test_support::BlankPng(1000000, 1));
         },
         {},
         "Picture Config/Moravel/window_0.png is refused",
         nullptr},
        {"wallpaper of 20000 x 20000 pixels",
         [](CShellRun& run) { WriteFile(run.Path("huge.png"), test_support::BlankPng(20000, 20000)); },
         {"--background", "huge.png"},
         "huge.png is refused",
         nullptr},
        {"text font of 100000 design units",
         [](CShellRun& run) {
             std::string table = ReadFile(run.Path("Language/en_US.xml"));
             table = std::regex_replace(table, std::regex("size=\"[0-9]+\""), "size=\"100000\"");
             WriteFile(run.Path("Language/en_US.xml"), table);
         },
         {},
         "size 100000 is held to the screen's 600",
         nullptr},
    };
    for (const SBadInput& c : cases) {
        SCOPED_TRACE(c.name);
        auto begun = std::chrono::steady_clock::now();
        CShellRun run;
        run.SetEnv("TAMBORO_RECOVERY_STEP", "100");  // the update finishes at its first call
        c.prepare(run);
        RunToShutDown(run, c.args, kRunMs);
        EXPECT_GT(run.PeakRssKb(), 0);
        std::printf("%s: peak %ld KiB, %lld ms\n", c.name, run.PeakRssKb(),
                    (long long)std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count());
        EXPECT_LT(run.PeakRssKb(), kPeakRssKb);
        EXPECT_NE(std::string::npos, run.Output().find(c.report)) << run.Output();
        if (c.after) c.after(run);
    }
}

}  // namespace
