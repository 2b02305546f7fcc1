// RunCommand: exit codes, a program that is not there, text that is not
// ASCII, and no console window for the child.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "OBWindows.h"
#include "temp_dir_support.h"
#include "util_win.h"
#include "win_test_paths.h"

namespace {

// The quotes keep a path with spaces together as one argument; callers append the output file,
// then the exit code or "crash", then optional text.
std::string Probe() { return "\"" + WinePath(OB_PROBE) + "\""; }

TEST(RunCommand, GivesTheChildsExitCode) {
    test_support::TempDir dir;
    const struct {
        const char* code;
        // 300 would come back as 44 if the code were cut to one byte, and -7 travels as the
        // unsigned 0xFFFFFFF9 and must turn negative again.
        int expected;
    } cases[] = {{"0", 0}, {"1", 1}, {"3", 3}, {"300", 300}, {"-7", -7}};
    for (const auto& c : cases) {
        std::string out = dir / "out.txt";
        int code = RunCommand((Probe() + " \"" + out + "\" " + c.code).c_str());
        EXPECT_EQ(code, c.expected) << c.code;
        EXPECT_NE(ReadWholeFile(out), "") << "the child did not run for " << c.code;
    }
}

TEST(RunCommand, CrashedChildGivesItsNegativeExceptionCode) {
    test_support::TempDir dir;
    int code = RunCommand((Probe() + " \"" + (dir / "out.txt") + "\" crash").c_str());
    // An access violation ends the process with this status; as a signed int it is -1073741819,
    // hence the cast here and the sign check below.
    EXPECT_EQ((unsigned)code, 0xC0000005u);
    EXPECT_LT(code, 0);
}

TEST(RunCommand, MissingProgramGivesMinusOneAtOnce) {
    test_support::TempDir dir;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunCommand(("\"" + (dir / "no-such-program.exe") + "\" 1").c_str()), -1);
    EXPECT_EQ(RunCommand(""), -1);
    EXPECT_EQ(RunCommand(nullptr), -1);
    // The limit covers the three failing calls together.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(RunCommand, TextThatIsNotAsciiReachesTheChildIntact) {
    test_support::TempDir dir;
    // UTF-8 bytes are spelled as escapes, so the compiler's source encoding cannot change them;
    // the space in the name also puts the quoting to the test.
    const std::string name = dir / "\xc3\xbc\xe6\x97\xa5\xe6\x9c\xac \xd0\xb6.txt";  // ü日本 ж
    const std::string argument = "\xce\xb1\xce\xb2\xce\xb3-\xe2\x82\xac";         // αβγ-€
    ASSERT_EQ(RunCommand((Probe() + " \"" + name + "\" 0 " + argument).c_str()), 0);
    std::string written = ReadWholeFile(name);
    // The prefix and the newline pin both ends, so a cut or lengthened argument does not match.
    EXPECT_NE(written.find("arg=" + argument + "\n"), std::string::npos) << written;
}

TEST(RunCommand, ChildRunsInTheCallersFolderWithoutConsoleWindow) {
    test_support::TempDir dir;
    const std::string out = dir / "out.txt";
    ASSERT_EQ(RunCommand((Probe() + " \"" + out + "\" 0").c_str()), 0);
    std::string written = ReadWholeFile(out);
    char folder[MAX_PATH] = "";
    GetCurrentDirectoryA(MAX_PATH, folder);
    // The closing newline keeps a subfolder of the caller's folder from matching.
    EXPECT_NE(written.find(std::string("folder=") + folder + "\n"), std::string::npos) << written;
    EXPECT_NE(written.find("console_window=0\n"), std::string::npos) << written;
}

}  // namespace
