// The whole shell on the dummy system with hostile or careless files in its
// working folder and home folder: it runs on, shuts down in order, stays
// within a bounded memory and says what it refused.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "private_ipc.h"
#include "queue_client.h"
#include "shell_support.h"

using namespace shell_test;

namespace {

constexpr int kRunMs = 60000;
// The sample run stays far below this, with the sanitizers too; each of the
// faults below took gigabytes or ended the shell.
constexpr long kPeakRssKb = 400 * 1024;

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

// Starts the shell, waits until the recovery task asked its first question,
// then shuts it down through the queue's power code.
void RunToShutDown(CShellRun& run, const std::vector<std::string>& extra) {
    std::vector<std::string> args = {"--system", "dummy"};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(run.Start(args));
    CQueueClient client;
    ASSERT_GE(client.WaitForServer(kRunMs), 0) << run.Output();
    ASSERT_TRUE(WaitFor([&] { return run.ScriptRan("CheckOrblDataReady"); }, kRunMs)) << run.Output();
    const char power[] = {(char)156, 0};
    ASSERT_TRUE(client.PostInput(power, sizeof power));
    EXPECT_EQ(run.Wait(kRunMs), 0) << run.Output();
    EXPECT_TRUE(run.ScriptRan("Terminate")) << run.Output();
}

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
    };
    for (const SBadInput& c : cases) {
        SCOPED_TRACE(c.name);
        CShellRun run;
        c.prepare(run);
        RunToShutDown(run, c.args);
        EXPECT_GT(run.PeakRssKb(), 0);
        std::printf("%s: peak %ld KiB\n", c.name, run.PeakRssKb());
        EXPECT_LT(run.PeakRssKb(), kPeakRssKb);
        EXPECT_NE(std::string::npos, run.Output().find(c.report)) << run.Output();
        if (c.after) c.after(run);
    }
}

}  // namespace
