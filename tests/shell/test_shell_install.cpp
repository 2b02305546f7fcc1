// `cmake --install` of the whole build into a scratch prefix: every Linux
// deliverable where a package puts it, the installed tamboro run in a copy
// of the installed working folder to its Done box, the media module found
// from an installed program's bin/, and libvoltrim through pkg-config.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "private_ipc.h"
#include "shell_support.h"
#include "temp_dir_support.h"

using namespace shell_test;

namespace {

// A single installation, made once before the first test, serves the whole suite: its outcome and
// log sit in the fixture's static members, and SetUp stops each test with that log if it failed.
// The tests then inspect the tree or run programs from it through Shell, which hands a command
// line to sh and returns its exit status. Paths are built with At and wrapped by Quote before they
// enter a command. Since the tree is shared, files that a test adds stay visible to later tests
// unless it removes them.
constexpr int kRunMs = 120000;

// Single quotes keep blanks and $ literal for sh; the text itself must hold no single quote.
std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The command's exit status; its standard output in `out`.
int Shell(const std::string& command, std::string* out = nullptr) {
    // popen captures standard output only, so callers that want error messages add 2>&1 to the
    // command.
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    const int status = pclose(pipe);
    if (out) *out = text;
    // A command ended by a signal gives -1, as a failed popen does, so comparing with 0 covers
    // both.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file check comes first because a directory usually has execute permission too.
bool IsProgram(const std::string& path) { return IsFile(path) && access(path.c_str(), X_OK) == 0; }

std::string LinkTarget(const std::string& path) {
    char target[4096];
    // readlink writes no terminating null, so the length comes from n; a missing path or a plain
    // file gives -1 and thus an empty string.
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    return n > 0 ? std::string(target, (size_t)n) : std::string();
}

class ShellInstall : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        prefix = new test_support::TempDir();
        std::string out;
        const std::string command = Quote(TAMBORO_CMAKE) + " --install " + Quote(TAMBORO_BUILD_DIR) + " --prefix " +
                                    Quote(prefix->Path()) + " 2>&1";
        installed = Shell(command, &out) == 0;
        if (!installed) log = out;
    }
    static void TearDownTestSuite() {
        delete prefix;
        prefix = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(installed) << log; }

    // Valid only between SetUpTestSuite and TearDownTestSuite, as prefix is null outside them.
    static std::string At(const std::string& name) { return prefix->Path() + "/" + name; }

    static test_support::TempDir* prefix;
    static bool installed;
    static std::string log;
};

test_support::TempDir* ShellInstall::prefix = nullptr;
bool ShellInstall::installed = false;
std::string ShellInstall::log;

TEST_F(ShellInstall, EveryDeliverableIsWhereAPackagePutsIt) {
    for (const char* program : {"tamboro", "tagdump", "cmdrelay", "cmdrelayd", "semkick", "wwanflare", "haltflare",
                                "homeflare", "xsniff", "wmsniff", "glowdial"}) {
        EXPECT_TRUE(IsProgram(At(std::string("bin/") + program))) << program;
    }
    for (const char* file :
         {"lib/tamboro/libobmedia.so", "share/tamboro/Config/Moravel.uix", "share/tamboro/Language/en_US.xml",
          "share/tamboro/Scripts/StartRecover.sh", "share/tamboro/Tarnwick/ProgressBar_full.png",
          "share/tamboro/solvane/background.png", "lib/mozilla/plugins/nplumera.so",
          "lib/mozilla/plugins/npcheckenv.so", "lib/mozilla/plugins/picture/bg.jpg",
          "lib/mozilla/plugins/picture/loading.png", "lib/libvoltrim.so.1.0.0", "include/voltrim.h",
          "lib/pkgconfig/voltrim.pc"}) {
        EXPECT_TRUE(IsFile(At(file))) << file;
    }
    EXPECT_EQ(LinkTarget(At("lib/libvoltrim.so.1")), "libvoltrim.so.1.0.0");
    EXPECT_EQ(LinkTarget(At("lib/libvoltrim.so")), "libvoltrim.so.1");
    std::string soname;
    // Programs linked with the library record this name and look for it at run time, so it must
    // equal the libvoltrim.so.1 link checked above.
    Shell("objdump -p " + Quote(At("lib/libvoltrim.so.1.0.0")) + " | awk '$1 == \"SONAME\" {print $2}'", &soname);
    EXPECT_EQ(soname, "libvoltrim.so.1\n");
    // Nothing of the build tree: no test programs, no build paths.
    std::string rpaths;
    Shell("objdump -p " + Quote(At("bin/tamboro")) + " | grep -E 'R(UN)?PATH'", &rpaths);
    EXPECT_EQ(rpaths, "");
}

TEST_F(ShellInstall, TheInstalledShellRunsToItsDoneBox) {
    REQUIRE_PRIVATE_IPC();
    CShellRun run(At("bin/tamboro"), At("share/tamboro"));
    RunToShutDown(run, {}, kRunMs);
}

#ifdef TAMBORO_MEDIA_MODULE_TEST
// A program in the prefix's bin/ opens the media module from lib/tamboro/.
TEST_F(ShellInstall, AnInstalledProgramFindsTheMediaModule) {
    const std::string probe = At("bin/media_io_module_test");
    ASSERT_EQ(Shell("cp " + Quote(TAMBORO_MEDIA_MODULE_TEST) + " " + Quote(probe)), 0);
    std::string out;
    EXPECT_EQ(Shell(Quote(probe) + " 2>&1", &out), 0) << out;
    // The run above is checked with EXPECT, so the copy is removed even when it fails.
    unlink(probe.c_str());
}
#endif

TEST_F(ShellInstall, PkgConfigGivesTheFlagsThatBuildAgainstLibvoltrim) {
    std::string flags;
    // pkg-config searches PKG_CONFIG_PATH before its default folders, so a voltrim.pc installed on
    // the system is not picked instead.
    ASSERT_EQ(Shell("PKG_CONFIG_PATH=" + Quote(At("lib/pkgconfig")) + " pkg-config --cflags --libs voltrim", &flags),
              0);
    while (!flags.empty() && flags.back() == '\n') flags.pop_back();
    ASSERT_NE(flags.find("-lvoltrim"), std::string::npos) << flags;
    // The 7 is a marker: the probe exits with 0 only if the call returns -1 and leaves online
    // untouched.
    WriteFile(At("probe.c"),
              "#include <voltrim.h>\n"
              "int main(void) {\n"
              "    int online = 7;\n"
              "    if (init_acpi_m() != 0) return 1;\n"
              "    /* The folder is empty: no AC adapter to read. */\n"
              "    return ACPI_GetACState(&online) == -1 && online == 7 ? 0 : 1;\n"
              "}\n");
    std::string out;
    // The flags stay unquoted so that sh splits them into arguments; a newline left at their end
    // would cut the command in two. The rpath lets the probe find the library in the prefix,
    // outside the loader's usual folders.
    ASSERT_EQ(Shell(std::string(TAMBORO_C_COMPILER) + " " + Quote(At("probe.c")) + " " + flags + " -Wl,-rpath," +
                      Quote(At("lib")) + " -o " + Quote(At("probe")) + " 2>&1",
                  &out),
              0)
        << out;
    ASSERT_EQ(mkdir(At("acpi").c_str(), 0755), 0);
    EXPECT_EQ(Shell("VOLTRIM_ACPI_ROOT=" + Quote(At("acpi")) + " " + Quote(At("probe")) + " 2>&1", &out), 0) << out;
}

}  // namespace
