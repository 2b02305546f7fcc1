// The installer screen as the Windows program starts it, under wine: the GDI+
// universe on the display, its input provider, the settings service and the
// widget framework, in a folder of its own with the layout, the scripts and
// the update lists; in both builds. Drives D: and E: are CD drives of this
// test's own prefix whose discs are the folders OB_DISCS\d and OB_DISCS\e
// (with-discs.sh).
// Boxes are answered with key records through the input provider's pipe.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "OBGlobalService.h"
#include "OBInputCodes.h"
#include "TavletDesktop.h"
#include "gdi_graphic_universe.h"
#include "ob_input_manager.h"
#include "setuvo_menu_manager.h"
#include "temp_dir_support.h"
#include "wait_until.h"
#include "win_test_paths.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

constexpr double kWaitSeconds = 120;
const char kBoxesOff[] = "ConfirmMessage=\"0\" DoneMessage=\"0\" FailedMessage=\"0\"";

void WriteFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

// The progress script may be reading the file: tries again until it is free.
void WriteState(const std::string& text) {
    ASSERT_TRUE(test_support::WaitUntil(
        [&] {
            FILE* file = std::fopen("state.txt", "wb");
            if (!file) return false;
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
            return true;
        },
        kWaitSeconds));
}

// The disc folders behind D: and E:, emptied; "D" holds nothing after this.
std::string DiscFolder(char letter) {
    const char* discs = std::getenv("OB_DISCS");
    return discs ? WinePath(discs) + "\\" + (char)(letter - 'A' + 'a') : std::string();
}

// Lays a disc out: each name a file, "setup.exe" the stand-in.
void Disc(char letter, const std::vector<std::string>& files) {
    const std::string root = DiscFolder(letter);
    ASSERT_FALSE(root.empty()) << "OB_DISCS is not set";
    test_support::RemoveTree(root);
    CreateDirectoryA(root.c_str(), nullptr);
    for (const std::string& name : files) {
        const std::string path = root + "\\" + name;
        const size_t folder = name.find('/');
        if (folder != std::string::npos) CreateDirectoryA((root + "\\" + name.substr(0, folder)).c_str(), nullptr);
        if (name == "setup.exe")
            ASSERT_TRUE(CopyFileA(WinePath(OB_SETUP_STANDIN).c_str(), path.c_str(), FALSE));
        else
            WriteFile(path, "image");
    }
}

class InstallerScreen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(GetCurrentDirectoryA(MAX_PATH, m_previousFolder));
        ASSERT_TRUE(SetCurrentDirectoryA(work.Path().c_str()));
        CreateDirectoryA("Config", nullptr);
        CreateDirectoryA("Scripts", nullptr);
        // The script prints the state file the test writes, and counts its runs.
        WriteFile("Scripts\\TaskUpdate.cmd", "@echo off\r\necho run>>runs.log\r\nif exist state.txt type state.txt\r\n");
        WriteFile("Scripts\\TaskCancel.cmd", "@echo off\r\necho TaskCancel>>%OB_SETUP_LOG%\r\n");
        SetEnvironmentVariableA("OB_SETUP_LOG", work.File("setup.log").c_str());
        Disc('D', {});
        Disc('E', {});
    }

    void TearDown() override {
        Stop();
        SetEnvironmentVariableA("OB_SETUP_LOG", nullptr);
        SetCurrentDirectoryA(m_previousFolder);
    }

    // The layout file with these "MainMenu" attributes and a progress bar.
    void Layout(const std::string& attributes) {
        WriteFile("Config\\Moravel.uix",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Theme>\n  <MainMenu " + attributes +
                      ">\n    <Scroll id=\"10\" pos=\"25,175,450,35\" range=\"0,100\"/>\n"
                      "    <PercentLabel pos=\"400,140\"/>\n  </MainMenu>\n</Theme>\n");
    }

    // The start-up's steps that the screen stands on, then the screen.
    void Start() {
        ASSERT_EQ(OBCreateGraphicUniverse(&universe), S_OK);
        ASSERT_EQ(universe->Open(SCREEN_WIDTH, SCREEN_HEIGHT, 0), S_OK);
        universe->SetCycleTime(66666);
        ASSERT_EQ(OBCreateInputManager(&input), S_OK);
        input->Open();
        ASSERT_EQ(OBCreateGraphicInputProvider(universe, &provider), S_OK);
        provider->Open(input);
        screen = new CSetuvoMenuManager;
        screen->AddRef();
        input->SetInputFilter(static_cast<IOBInputFilter*>(screen));
        screen->SetInputProvider(provider);
        screen->Register(Domain_InputProvider, provider);
        CComPtr<IOBAppSettingsEx> settings;
        ASSERT_EQ(screen->CreateComponent(OBRoleID_ApplicationTools, 0, nullptr, IID_IOBAppSettingsEx,
                                          reinterpret_cast<void**>(&settings)),
                  S_OK);
        settings->SetString("__DontSaveConfig", "1");
        settings->SetString("__Uix", "Config\\Moravel.uix");
        screen->Register(Domain_GlobalService, settings);
        ASSERT_EQ(static_cast<IOBXmbGuiManager*>(screen)->Open(universe, input), S_OK);
        ASSERT_EQ(screen->Start(), S_OK);
        ASSERT_EQ(universe->Start(), S_OK);
    }

    // The shut-down's steps, in the start-up code's order, once the screen
    // has left the input manager (a failed test leaves it here).
    void Stop() {
        if (!screen) return;
        if (!screen->IsClosed()) {
            screen->LeaveInputManager();
            test_support::WaitUntil([&] { return screen->IsClosed() != FALSE; }, kWaitSeconds);
        }
        screen->Unregister(Domain_InputProvider);
        provider->Close();
        input->Close();
        static_cast<IOBXmbGuiManager*>(screen)->Close();
        screen->Unregister(Domain_GlobalService);
        screen->Release();
        screen = nullptr;
        universe->Stop();
        universe->Close();
        provider = nullptr;
        input = nullptr;
        universe = nullptr;
    }

    bool Closed() {
        return test_support::WaitUntil([&] { return screen->IsClosed() != FALSE; }, kWaitSeconds);
    }

    // Waits until the window shows this position and label.
    bool Shows(int position, const std::string& label) {
        return test_support::WaitUntil(
            [&] {
                int shown = -1;
                std::string text;
                return SUCCEEDED(screen->GetProgress(&shown, &text)) && shown == position && text == label;
            },
            kWaitSeconds);
    }

#ifndef WELKARA
    // The box whose button has the focus, as "title|text"; "" when none.
    std::string Box() {
        CComPtr<ITavletDesktop> desktop;
        CComPtr<ITavlet> focused, dialog, text;
        if (FAILED(screen->Lookup(Domain_Desktop, IID_ITavletDesktop, reinterpret_cast<void**>(&desktop))) ||
            !desktop || FAILED(desktop->GetFocusedTavlet(&focused)) || !focused ||
            FAILED(focused->GetParent(&dialog)) || !dialog || FAILED(dialog->GetChildById(0, &text)) || !text)
            return "";
        const char* title = nullptr;
        const char* message = nullptr;
        dialog->GetName(&title);
        text->GetName(&message);
        return std::string(title ? title : "") + "|" + (message ? message : "");
    }

    // Waits for the box and chooses its first button with Return (its
    // character, 13).
    void Answer(const std::string& box) {
        ASSERT_TRUE(test_support::WaitUntil([&] { return Box() == box; }, kWaitSeconds)) << Box();
        CComPtr<IOBInputPipe> pipe;
        ASSERT_EQ(provider->QueryInterface(IID_IOBInputPipe, reinterpret_cast<void**>(&pipe)), S_OK);
        const char press[4] = {'\r', 0, 0, 0};
        const char release[4] = {(char)255, '\r', 0, 0};
        pipe->PostInput(press);
        pipe->PostInput(release);
    }
#endif

    std::string Progress() {
        int shown = -1;
        std::string text;
        if (FAILED(screen->GetProgress(&shown, &text))) return "(no bar)";
        return std::to_string(shown) + " " + text;
    }

    test_support::TempDir work;
    CComPtr<IOBGraphicUniverse> universe;
    CComPtr<IOBInputManager> input;
    CComPtr<IOBInputProvider> provider;
    CSetuvoMenuManager* screen = nullptr;

private:
    char m_previousFolder[MAX_PATH] = "";
};

#ifdef WELKARA
// The earlier build runs its setup script hidden instead of looking for a
// disc, then follows the progress script.
TEST_F(InstallerScreen, TheSetupScriptRunsThenTheProgressScript) {
    WriteFile("Scripts\\setup.cmd", "@echo off\r\necho setup.cmd>>%OB_SETUP_LOG%\r\n");
    Disc('D', {"sources/install.wim", "setup.exe"});
    WriteState("done\r\n");
    Layout(kBoxesOff);
    Start();
    ASSERT_TRUE(Closed());
    EXPECT_EQ(ReadLines(work.File("setup.log")), std::vector<std::string>{"setup.cmd"});
    EXPECT_EQ(screen->GetUpdateStatus(), EOBUpdateStatus_Done);
    EXPECT_EQ(Progress(), "100 100%");
}
#else
// The first accepted disc in letter order has its setup run from its root,
// and then the cancel script; the progress script's "done" ends the screen.
TEST_F(InstallerScreen, TheFirstAcceptedDiscsSetupRunsThenTheCancelScript) {
    const std::vector<std::string> image = {"sources/install.wim", "setup.exe"};
    struct {
        const char* name;
        std::vector<std::string> d, e;
        const char* root;  // whose setup runs
    } cases[] = {
        {"an image in D:", image, {}, "D:\\"},
        {"two discs", image, image, "D:\\"},
        {"a copy of the image", {"sources/install.wim.bak", "setup.exe"}, image, "D:\\"},
        {"a data disc in D:", {"readme.txt", "setup.exe"}, image, "E:\\"},
        {"a Vista disc in D:", {"sources/install.wim", "sources/install_Windows Vista.clg", "setup.exe"}, image,
         "E:\\"},
        {"capitals in D:", {"sources/INSTALL.WIM", "setup.exe"}, image, "E:\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Disc('D', c.d);
        Disc('E', c.e);
        DeleteFileA(work.File("setup.log").c_str());
        WriteState("done\r\n");
        Layout(kBoxesOff);
        Start();
        ASSERT_TRUE(Closed());
        const std::string root = c.root;
        EXPECT_EQ(ReadLines(work.File("setup.log")),
                  (std::vector<std::string>{"command=" + root + "setup.exe /unattend:X:\\unattend.xml",
                                            "folder=" + root, "TaskCancel"}));
        EXPECT_EQ(screen->GetUpdateStatus(), EOBUpdateStatus_Done);
        EXPECT_EQ(Progress(), "100 100%");
        Stop();
    }
}

#endif

// The progress script is read every 15 clocks: no output is no progress, a
// line shows its number with "%" for its line end, and "failed" ends the
// screen with the bar and label as they were.
TEST_F(InstallerScreen, TheProgressScriptsLinesMoveTheBarUntilItFails) {
    Disc('D', {"sources/install.wim", "setup.exe"});
    WriteState("");
    Layout(kBoxesOff);
    Start();
    ASSERT_TRUE(test_support::WaitUntil([&] { return ReadLines(work.File("runs.log")).size() >= 3; }, kWaitSeconds));
    EXPECT_EQ(screen->GetUpdateStatus(), EOBUpdateStatus_None);
    EXPECT_EQ(Progress(), "0 ");

    WriteState("42\r\n");
    ASSERT_TRUE(Shows(42, "42%")) << Progress();
    EXPECT_EQ(screen->GetUpdateStatus(), EOBUpdateStatus_Processing);

    WriteState("failed\r\n");
    ASSERT_TRUE(Closed());
    EXPECT_EQ(screen->GetUpdateStatus(), EOBUpdateStatus_Failed);
    EXPECT_EQ(Progress(), "42 42%");
}

// An update list runs its commands in order and shows each entry's value;
// the first that finishes or fails ends it, so nothing after it runs and the
// progress script is never read. A list that cannot be read fails.
TEST_F(InstallerScreen, TheUpdateListRunsUntilItsFirstEnd) {
    auto entry = [](const char* word, const char* progress) {
        return std::string("<Step cmd=\"cmd /c echo ") + word + "&gt;&gt;list.log\" progress=\"" + progress + "\"/>";
    };
    struct {
        const char* name;
        std::string list;  // "" for no file
        std::vector<std::string> ran;
        EOBUpdateStatus status;
        const char* shown;
    } cases[] = {
        {"10, 60, done", entry("one", "10") + entry("two", "60") + entry("three", "done"), {"one", "two", "three"},
         EOBUpdateStatus_Done, "100 100%"},
        {"a failure before done", entry("one", "10") + entry("two", "failed") + entry("three", "done"),
         {"one", "two"}, EOBUpdateStatus_Failed, "10 10%"},
        {"100% finishes", entry("one", "100%") + entry("two", "5"), {"one"}, EOBUpdateStatus_Done, "100 100%"},
        {"no list", "", {}, EOBUpdateStatus_Failed, "0 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Disc('D', {"sources/install.wim", "setup.exe"});
        DeleteFileA("list.log");
        DeleteFileA("runs.log");
        DeleteFileA("updates.xml");
        if (!c.list.empty()) WriteFile("updates.xml", "<Updates>" + c.list + "</Updates>");
        Layout(std::string(kBoxesOff) + " UpdateByXml=\"updates.xml\"");
        Start();
        ASSERT_TRUE(Closed());
        EXPECT_EQ(ReadLines("list.log"), c.ran);
        EXPECT_EQ(screen->GetUpdateStatus(), c.status);
        EXPECT_EQ(Progress(), c.shown);
        EXPECT_EQ(ReadWholeFile("runs.log"), "");
        Stop();
    }
}

#ifndef WELKARA
// The earlier build's desktop cannot tell the focused widget, so these run
// in the installer's edition.
// Without an accepted disc a box says which is missing, and Ok searches
// again: it finds the disc put in while the box was up.
TEST_F(InstallerScreen, WithoutAnAcceptedDiscOkSearchesAgain) {
    struct {
        const char* name;
        bool mediaInDrives;  // else both drives stand empty
        const char* text;
    } cases[] = {
        {"data discs", true, "|Find_Not_Win7_Disc"},
        {"no discs", false, "|Not_Find_Disc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DeleteFileA(work.File("setup.log").c_str());
        Disc('D', {"readme.txt"});
        Disc('E', {"sources/INSTALL.WIM", "setup.exe"});
        if (!c.mediaInDrives) {
            test_support::RemoveTree(DiscFolder('D'));
            test_support::RemoveTree(DiscFolder('E'));
        }
        WriteState("done\r\n");
        Layout("ConfirmMessage=\"0\" DoneMessage=\"0\"");
        Start();
        ASSERT_TRUE(test_support::WaitUntil([&] { return Box() == c.text; }, kWaitSeconds)) << Box();
        Disc('E', {"sources/install.wim", "setup.exe"});
        Answer(c.text);
        ASSERT_TRUE(Closed());
        EXPECT_EQ(ReadLines(work.File("setup.log")),
                  (std::vector<std::string>{"command=E:\\setup.exe /unattend:X:\\unattend.xml", "folder=E:\\",
                                            "TaskCancel"}));
        Stop();
    }
}
#endif

}  // namespace
