// The shell's command runner: exit status, the first output line, the
// command's own process group that Stop ends, and what the command inherits.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "main_command.h"
#include "temp_dir_support.h"
#include "wait_until.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(CommandRunner, RunGivesTheExitStatusOfTheCommand) {
    struct Case {
        const char* command;
        int status;
    };
    const Case cases[] = {
        {"true", 0},
        {"exit 1", 1},
        {"exit 2", 2},
        {"kill -KILL $$", -1},                   // ended by a signal: no normal exit
        {"/nonexistent/program-of-none", 127},  // the shell cannot find it
    };
    for (const Case& c : cases) {
        COBCommandRunner runner;
        EXPECT_EQ(c.status, runner.Run(c.command)) << c.command;
    }
}

// "sh FILE ARG..." in plain words is that sh started by the runner itself,
// with no shell in front; any other form of it still goes through one, and
// both give the script's exit status.
TEST(CommandRunner, APlainShCommandRunsItsScriptWithoutAShellInFront) {
    test_support::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string script = dir / "script.sh", parent = dir / "parent";
    std::ofstream(script) << "echo $PPID > " << parent << "\nexit $1\n";
    struct Case {
        std::string command;
        int status;
        bool direct;  // the script's parent is this process
    };
    const Case cases[] = {
        {"sh " + script + " 3", 3, true},
        {"sh  " + script + "  4 ", 4, true},
        {"sh " + script + " \"5\"", 5, false},
        {"sh " + script + " 6; true", 0, false},
        {"sh " + script + " $((3 + 4))", 7, false},
    };
    for (const Case& c : cases) {
        std::remove(parent.c_str());
        COBCommandRunner runner;
        EXPECT_EQ(c.status, runner.Run(c.command.c_str())) << c.command;
        EXPECT_EQ(c.direct, std::atol(ReadFile(parent).c_str()) == (long)getpid()) << c.command;
    }
    // A script that is not there: sh says so, as before.
    COBCommandRunner runner;
    EXPECT_NE(0, runner.Run(("sh " + dir / "none.sh").c_str()));
}

TEST(CommandRunner, ReadFirstLineTakesTheLineWithItsEndAndWaits) {
    test_support::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string done = dir / "done";
    COBCommandRunner runner;
    char line[16];
    // The call returns only when the command has ended.
    const std::string command = "echo 37; sleep 0.2; touch " + done;
    ASSERT_EQ(3, runner.ReadFirstLine(command.c_str(), line, sizeof line));
    EXPECT_STREQ("37\n", line);
    EXPECT_EQ(0, access(done.c_str(), F_OK));

    // A long line is cut to the buffer; what is not read ends its writer
    // (SIGPIPE) instead of holding it up.
    char shortLine[4];
    EXPECT_EQ(3, runner.ReadFirstLine("yes abcdef | head -c 100000", shortLine, sizeof shortLine));
    EXPECT_STREQ("abc", shortLine);
}

// The command runs with SIGPIPE at its default even when the shell ignores
// it, in a process group of its own, and with the caller's environment.
TEST(CommandRunner, TheCommandGetsItsOwnGroupAndDefaultSigpipe) {
    test_support::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string out = dir / "out";
    struct sigaction ignore = {}, before = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    setenv("TAMBORO_RUNNER_PROBE", "seen", 1);
    COBCommandRunner runner;
    const std::string command =
        "{ grep SigIgn /proc/self/status; cut -d' ' -f5 /proc/$$/stat; echo $$; echo $TAMBORO_RUNNER_PROBE; } > " + out;
    const int status = runner.Run(command.c_str());
    sigaction(SIGPIPE, &before, nullptr);
    unsetenv("TAMBORO_RUNNER_PROBE");
    ASSERT_EQ(0, status);

    std::istringstream lines(ReadFile(out));
    std::string sigIgn, group, pid, probe;
    ASSERT_TRUE(std::getline(lines, sigIgn) && std::getline(lines, group) && std::getline(lines, pid) &&
                std::getline(lines, probe));
    const unsigned long long ignored = std::stoull(sigIgn.substr(sigIgn.find(':') + 1), nullptr, 16);
    EXPECT_EQ(0u, ignored & (1ull << (SIGPIPE - 1))) << sigIgn;
    EXPECT_EQ(std::stol(pid), std::stol(group));
    EXPECT_NE((long)getpgrp(), std::stol(group));
    EXPECT_EQ("seen", probe);
}

// Stop from another thread ends the running command and what it started,
// and every later call returns at once.
TEST(CommandRunner, StopEndsTheCommandWithItsChildrenAndLaterCalls) {
    test_support::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const std::string pidFile = dir / "child";
    COBCommandRunner runner;
    int status = 0;
    const std::string command = "sleep 300 & echo $! > " + pidFile + "; wait";
    std::thread running([&] { status = runner.Run(command.c_str()); });
    ASSERT_TRUE(test_support::WaitUntil([&] { return ReadFile(pidFile).find('\n') != std::string::npos; }, 60));
    const pid_t child = (pid_t)std::stol(ReadFile(pidFile));
    runner.Stop();
    running.join();
    EXPECT_EQ(-1, status);
    // The sleeping grandchild got the signal too (it may stay a zombie of
    // its parent for a moment, so it counts as ended once it is not sleeping).
    EXPECT_TRUE(test_support::WaitUntil(
        [&] {
            const std::string stat = ReadFile("/proc/" + std::to_string(child) + "/stat");
            const size_t close = stat.rfind(')');
            return stat.empty() || (close != std::string::npos && stat.compare(close + 2, 1, "Z") == 0);
        },
        60));
    EXPECT_EQ(-1, runner.Run("true"));
    char line[8];
    EXPECT_EQ(-1, runner.ReadFirstLine("echo x", line, sizeof line));
}

}  // namespace
