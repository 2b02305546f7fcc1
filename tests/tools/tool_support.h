// Running the tools as separate processes, private IPC namespaces, waiting.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir_support.h"
#include "wait_until.h"

namespace tooltest {

struct RunResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;  // standard output and standard error together
};

struct RunOptions {
    std::vector<std::string> env;       // NAME=value to set, or NAME to unset
    std::optional<uid_t> uid;           // run as this user (and group of the same number)
    std::string log;                    // file for the output instead of capturing it
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

using test_support::WaitUntil;

inline int DecodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Waits for a child; its status, or -1 when it is still running at the timeout.
inline int WaitChild(pid_t pid, double seconds = 20)
{
    int status = 0;
    pid_t done = 0;
    WaitUntil([&] { return (done = waitpid(pid, &status, WNOHANG)) != 0; }, seconds);
    return done == pid ? DecodeStatus(status) : -1;
}

// Runs argv[0] (a path) and waits for it. The output goes to a file, not a
// pipe, so that a background process it leaves behind cannot hold us up.
inline RunResult RunTool(const std::vector<std::string>& argv, const RunOptions& options = {})
{
    char scratch[] = "/tmp/tooltest-out.XXXXXX";
    std::string log = options.log;
    int fd;
    if (log.empty()) {
        fd = mkstemp(scratch);
        log = scratch;
    } else {
        fd = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    RunResult result;
    if (fd < 0)
        return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fd, 1);
        dup2(fd, 2);
        for (const auto& item : options.env) {
            auto eq = item.find('=');
            if (eq == std::string::npos)
                unsetenv(item.c_str());
            else
                setenv(item.substr(0, eq).c_str(), item.substr(eq + 1).c_str(), 1);
        }
        // Opened before the user changes: the build folder may lie where that
        // user cannot reach, such as root's home.
        int program = open(argv[0].c_str(), O_RDONLY | O_CLOEXEC);
        if (options.uid && (setgroups(0, nullptr) != 0 || setresgid(*options.uid, *options.uid, *options.uid) != 0 ||
                            setresuid(*options.uid, *options.uid, *options.uid) != 0))
            _exit(126);
        std::vector<char*> args;
        for (const auto& arg : argv)
            args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        if (program >= 0)
            fexecve(program, args.data(), environ);
        _exit(127);
    }
    close(fd);
    result.status = WaitChild(pid, 60);
    if (options.log.empty()) {
        result.out = ReadFile(log);
        unlink(log.c_str());
    }
    return result;
}

// Runs fn in a child process as the given user; the child's exit status.
inline int RunAs(uid_t uid, const std::function<int()>& fn)
{
    pid_t pid = fork();
    if (pid == 0) {
        if (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0)
            _exit(126);
        _exit(fn());
    }
    return WaitChild(pid);
}

// Gives the calling process System V IPC objects of its own, so that the
// fixed keys of the tools do not meet those of other tests or of the system.
inline void EnterPrivateIpcNamespace()
{
    ASSERT_EQ(unshare(CLONE_NEWIPC), 0) << "unshare(CLONE_NEWIPC): " << strerror(errno) << " (needs root)";
}

using test_support::TempDir;

}  // namespace tooltest
