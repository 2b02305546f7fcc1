/*
 * Starts xdotool from the PATH with this process's environment and waits for it; a failed start or
 * death by a signal also gives false.
 */
#include "xdotool.h"

#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace test_support {

bool Xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    // These pointers lead into args, which must not change before the spawn.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawnp(&pid, "xdotool", nullptr, nullptr, argv.data(), environ) != 0) return false;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace test_support
