// The start-up steps of the Windows programs that stand without the screen:
// the usage text, the command line as UTF-8 arguments, the program's folder
// as the working folder and the network library stand-in loaded from the
// working folder and driven through its slots.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "main_win_startup.h"
#include "ob_win_text.h"
#include "temp_dir_support.h"
#include "util_win.h"
#include "win_test_paths.h"

namespace {

#ifdef WELKARA
// The WELKARA switch picks the usage text and the shutdown line together, so one source serves two
// programs. The shutdown line must match the log exactly, between slot19 and slot20.
const char kUsageFile[] = OB_SOURCE_DIR "/tests/shell/usage_welkara.txt";
const char kShutdownNotify[] = "notify 15 0 0 0";
#else
const char kUsageFile[] = OB_SOURCE_DIR "/tests/shell/usage_setuvo.txt";
const char kShutdownNotify[] = "notify 18 0 0 0";
#endif

// The buffer starts zeroed, so a call that writes nothing gives an empty string.
std::string CurrentFolder() {
    char folder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

// The working folder of a test, given back before its folder goes.
struct SKeepFolder {
    // Locals are destroyed in reverse order, so a test must declare this after its TempDir.
    // Windows will not remove a folder that is still the working folder of a process.
    std::string folder = CurrentFolder();
    ~SKeepFolder() { SetCurrentDirectoryA(folder.c_str()); }
};

// The log as lines ended by "\n", whatever the stand-in's line ends.
std::string LogLines(const std::string& path) {
    std::string text = ReadWholeFile(path), lines;
    for (char c : text)
        if (c != '\r') lines += c;
    return lines;
}

class WinStartup : public ::testing::Test {
protected:
    // An assignment with nothing after the equals sign removes the variable, so a later test does
    // not log into a folder that is gone.
    void TearDown() override { _putenv("OB_NETLIB_LOG="); }
};

TEST_F(WinStartup, HelpPrintsThisProgramsUsage) {
    test_support::TempDir dir;
    const std::string file = dir / "usage.txt";
    // Binary mode keeps the C runtime from writing "\r\n" for "\n", which would break the exact
    // comparison.
    FILE* out = fopen(file.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    ShowHelp(out);
    fclose(out);
    const std::string expected = ReadWholeFile(WinePath(kUsageFile));
    // An unread usage file would come back empty and could match an empty output, so that case is
    // ruled out first.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ReadWholeFile(file), expected);
}

// What the launcher quotes arrives as the same UTF-8 arguments.
TEST_F(WinStartup, TheCommandLineBecomesUtf8Arguments) {
    // The words hold the hard cases: blanks with quotes, a backslash at the end, which could
    // escape a closing quote, an empty word that vanishes unless quoted, letters outside ASCII and
    // a tab.
    const std::vector<std::string> words = {
        "C:\\Moravel\\Setuvo.exe", "--mb_title", "say \"hi\"", "back\\slash\\", "\\\"", "", "gr\xC3\xBC\xC3\x9F \xE6\x97\xA5",
        "tab\there"};
    std::string line;
    for (const auto& w : words) line += (line.empty() ? "" : " ") + OBQuoteArgument(w);
    EXPECT_EQ(OBWinSplitCommandLine(OBWiden(line.c_str()).c_str()), words);
    EXPECT_FALSE(OBWinArguments().empty());
}

TEST_F(WinStartup, TheProgramsFolderBecomesTheWorkingFolder) {
    test_support::TempDir dir;
    SKeepFolder keep;
    // Starting from another folder keeps the test from passing just because the runner was
    // launched beside the program.
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    ASSERT_TRUE(OBWinUseProgramFolder());
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    std::string folder = program;
    // Cuts at the last backslash: "C:\build\tests.exe" becomes "C:\build", without a trailing
    // separator.
    folder.erase(folder.rfind('\\'));
    EXPECT_EQ(CurrentFolder(), folder);
}

TEST_F(WinStartup, TheDisplaySizeIsTheDefaultUntilTheOptionsSayOtherwise) {
    // The third case gives a size that cannot be parsed: "wide" must leave the display size from
    // the defaults untouched.
    struct {
        std::vector<const char*> args;
        bool keepsDisplay;
    } cases[] = {
        {{"Setuvo"}, true},
        {{"Setuvo", "--resolution", "800x480"}, false},
        {{"Setuvo", "--resolution", "wide"}, true},
    };
    for (const auto& c : cases) {
        SConfiguration config;
        OBWinConfigurationDefaults(&config);
        EXPECT_GT(config.screenWidth, 0);
        processArguments((int)c.args.size(), c.args.data(), &config);
        if (c.keepsDisplay) {
            EXPECT_EQ(config.screenWidth, GetSystemMetrics(SM_CXSCREEN));
            EXPECT_EQ(config.screenHeight, GetSystemMetrics(SM_CYSCREEN));
        } else {
            EXPECT_EQ(config.screenWidth, 800);
            EXPECT_EQ(config.screenHeight, 480);
        }
    }
}

TEST_F(WinStartup, TheNetworkLibraryIsStartedNotifiedAndStoppedThroughItsSlots) {
    test_support::TempDir dir;
    ASSERT_TRUE(CopyFileA(WinePath(OB_NETLIB).c_str(), (dir / "libOBNetworkManager.so").c_str(), FALSE));
    SKeepFolder keep;
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    const std::string log = dir / "netlib.log";
    _putenv(("OB_NETLIB_LOG=" + log).c_str());
    {
        // The inner scope ends the library object before the log is read, so whatever its
        // destructor logs counts too. A second release would show as an extra line.
        COBNetworkLibrary library;
        OBWinLoadNetworkLibrary(&library);
        ASSERT_NE(library.Manager(), nullptr);
        library.NotifyShutdown();
        library.Stop();
        EXPECT_EQ(library.Manager(), nullptr);
    }
    EXPECT_EQ(LogLines(log), std::string("create\nslot19\n") + kShutdownNotify + "\nslot20\nrelease\n");
}

TEST_F(WinStartup, AMissingNetworkLibraryIsOneLineAndNoManager) {
    test_support::TempDir dir;
    SKeepFolder keep;
    ASSERT_TRUE(SetCurrentDirectoryA(dir.Path().c_str()));
    COBNetworkLibrary library;
    testing::internal::CaptureStdout();
    OBWinLoadNetworkLibrary(&library);
    fflush(stdout);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(library.Manager(), nullptr);
#ifdef WELKARA
    EXPECT_NE(said.find(", main_win.cpp 141 WinMain\n"), std::string::npos) << said;
#else
    EXPECT_NE(said.find(", main_win.cpp 134 WinMain\n"), std::string::npos) << said;
#endif
    library.NotifyShutdown();  // nothing to tell: no call, no crash
    library.Unload();
}

TEST_F(WinStartup, MessageBoxStyleNames) {
    for (DWORD style : {0u, 1u, 2u, 3u, 4u, 5u, 15u}) {
        const char* name = OBMessageBoxStyleName(style);
        ASSERT_NE(name, nullptr) << style;
        EXPECT_EQ(OBMessageBoxStyleFromName(name), (int)style);
    }
    // The whole value must match, not its low bits: 0x101 ends in 1 and 16 has a low digit of 0,
    // both named styles on their own, yet neither has a name.
    for (DWORD style : {6u, 14u, 16u, 0x101u}) EXPECT_EQ(OBMessageBoxStyleName(style), nullptr) << style;
    EXPECT_EQ(OBMessageBoxStyleFromName("OK"), -1);
    EXPECT_EQ(OBMessageBoxStyleFromName(nullptr), -1);
}

}  // namespace
