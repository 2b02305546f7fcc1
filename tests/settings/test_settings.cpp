// The settings store, its file, the special folders and the XML facade.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#endif

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "OBGlobalService.h"
#include "Settings/ob_global_service.h"
#include "Settings/ob_settings_platform.h"
#include "ob_xml_reader.h"
#include "xml_test_support.h"
#ifdef _WIN32
#include "OBWindows.h"
#include <shlobj.h>
#endif

namespace {

#ifdef _WIN32
// The user's application data folder, where the settings live.
std::string AppData() {
    // The buffer starts empty, and a failed lookup also returns "", so the caller gets a usable
    // string in either case.
    char path[MAX_PATH] = "";
    return SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path)) ? path : "";
}

// The settings file lives in the user's application data, which the wine
// runs share: each test starts and ends without it. The files a test reads
// are in its own folder.
class Settings : public ::testing::Test {
protected:
    // The file is removed before the test as well as after it, because a run that ended early may
    // have left one. The result is ignored: usually there is nothing to remove.
    void SetUp() override { std::remove(ConfigFile().c_str()); }
    void TearDown() override { std::remove(ConfigFile().c_str()); }

    // Hands the caller one counted reference; the last one to go may write the settings file, so
    // the scope of the returned pointer matters to the tests. It uses EXPECT because gtest's
    // ASSERT macros return without a value and do not compile here.
    CComPtr<IOBAppSettingsEx> Create() {
        CComPtr<IOBAppSettingsEx> settings;
        EXPECT_EQ(S_OK, CreateGlobalService(IID_IOBAppSettingsEx, (void**)&settings));
        return settings;
    }
    std::string ConfigFolder() const { return AppData() + "\\orbilan"; }
    std::string ConfigFile() const { return ConfigFolder() + "\\config.xml"; }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = home / name;
        WriteFile(path, text);
        return path;
    }

    TempFolder home;
};
#else
// Every test gets its own HOME and a USER whose temporary folder is unique.
class Settings : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed umask keeps the mode checks independent of the shell that runs the tests: under
        // 077, a folder asked for with 0750 would come out as 0700.
        umask(022);
        // HOME and USER must be set before Create(), since constructing the service already makes
        // the folders that are derived from them.
        setenv("HOME", home.Path().c_str(), 1);
        // The part after the last dot of the home path is what makes the user unique: a home
        // ending in ".Ab12" gives the user "obtestAb12" and the folder "/tmp/obtestAb12_tamboro".
        std::string user = "obtest" + home.Path().substr(home.Path().rfind('.') + 1);
        setenv("USER", user.c_str(), 1);
        tempFolder = "/tmp/" + user + "_tamboro";
    }
    // This folder is in /tmp and not below home, so it has to be removed separately.
    void TearDown() override { TempFolder::Remove(tempFolder); }

    CComPtr<IOBAppSettingsEx> Create() {
        CComPtr<IOBAppSettingsEx> settings;
        EXPECT_EQ(S_OK, CreateGlobalService(IID_IOBAppSettingsEx, (void**)&settings));
        return settings;
    }
    std::string ConfigFolder() const { return home / ".orbilan"; }
    std::string ConfigFile() const { return home / ".orbilan/config.xml"; }
    std::string Write(const std::string& name, const std::string& text) {
        std::string path = home / name;
        WriteFile(path, text);
        return path;
    }

    // gtest builds a new fixture object for each test, so this member gives each test its own
    // folder.
    TempFolder home;
    std::string tempFolder;
};
#endif

// Pairs a folder constant with the path expected for it. The path is a std::string so that
// comparing it with the returned char pointer compares the text and not the addresses.
struct FolderCase {
    ESpecialFolderLocation folder;
    std::string path;
};

// Each folder's path; folder 7 does not exist and leaves the answer alone.
void ExpectFolders(IOBSpecialFolderLocation* folders, const std::vector<FolderCase>& cases) {
    for (const FolderCase& c : cases) {
        const char* path = nullptr;
        EXPECT_EQ(S_OK, folders->GetSpecialFolderLocation(c.folder, &path));
        EXPECT_EQ(c.path, path) << c.folder;
    }
    // A recognisable start value shows whether a refused call wrote to the out parameter.
    const char* path = "untouched";
    EXPECT_EQ(E_INVALIDARG, folders->GetSpecialFolderLocation((ESpecialFolderLocation)7, &path));
    EXPECT_STREQ("untouched", path);
}

// access() follows symbolic links, so a link whose target is missing counts as not existing.
bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

#ifndef _WIN32
// The names in a folder, sorted, without "." and "..".
std::vector<std::string> FolderListing(const std::string& path) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list, which then fails the caller's comparison
    // instead of stopping here.
    if (DIR* dir = opendir(path.c_str())) {
        while (struct dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    // readdir promises no order, so the names are sorted to make the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// Permission bits of the path itself: lstat does not follow a link, and the mask drops the file
// type, so 0100600 becomes 0600. On failure the result is (mode_t)-1, which equals no permission
// value.
mode_t ModeOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return (mode_t)-1;
    return st.st_mode & 07777;
}
#endif

}  // namespace

TEST_F(Settings, GetStringAndDefaults) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    const char* def = "default";
    // Both sides are char pointers, so this compares addresses: for a missing name the caller's
    // own default pointer comes back, null included.
    EXPECT_EQ(def, settings->GetString("missing", def));
    EXPECT_EQ(nullptr, settings->GetString("missing", nullptr));
    EXPECT_EQ(42u, settings->GetDWORD("missing", 42));
    EXPECT_EQ(S_OK, settings->SetString("Language", "en_US"));
    EXPECT_STREQ("en_US", settings->GetString("Language", def));
    EXPECT_EQ(def, settings->GetString("language", def));  // names are case-sensitive
    // The binary accessors answer E_NOTIMPL even for a setting that exists, and do so with null
    // arguments.
    EXPECT_EQ(E_NOTIMPL, settings->GetData("Language", nullptr, nullptr));
    EXPECT_EQ(E_NOTIMPL, settings->SetData("Language", nullptr, 0));
}

// A number is kept as text and parsed when it is read. Leading white space and a sign are
// accepted, and parsing stops at the first character that is no digit: "\t 3 4" gives 3, and "
// -7" gives the DWORD 4294967289.
TEST_F(Settings, NumbersAsDecimalText) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    struct Case {
        const char* text;
        DWORD number;
    } reads[] = {
        {"12", 12},       {"  -7", (DWORD)-7}, {"+5", 5},         {"12abc", 12},
        {"abc", 0},       {"", 0},             {"4294967295", 0xFFFFFFFFu},
        {"-2147483648", 0x80000000u},          {"\t 3 4", 3},
    };
    for (const Case& c : reads) {
        ASSERT_EQ(S_OK, settings->SetString("n", c.text));
        // The default of 99 is none of the expected numbers, so it would show up if it were used.
        // It applies to missing names only: "abc" and "" exist and read as 0.
        EXPECT_EQ(c.number, settings->GetDWORD("n", 99)) << c.text;
    }
    // SetDWORD writes the signed reading of the 32 bits, so 4294967295 is stored as "-1" and
    // 2147483648 as "-2147483648". Reading the text back restores the same bits.
    struct Stored {
        DWORD number;
        const char* text;
    } writes[] = {{0, "0"}, {4294967295u, "-1"}, {2147483648u, "-2147483648"}, {123456, "123456"}};
    for (const Stored& s : writes) {
        ASSERT_EQ(S_OK, settings->SetDWORD("n", s.number));
        EXPECT_STREQ(s.text, settings->GetString("n", nullptr));
        EXPECT_EQ(s.number, settings->GetDWORD("n", 99));
    }
}

TEST_F(Settings, SaveWritesTheExactFileFormat) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    // S_FALSE means there was nothing to save. An unchanged store does not create the file either.
    EXPECT_EQ(S_FALSE, settings->Save());  // nothing changed yet
    EXPECT_FALSE(Exists(ConfigFile()));

    settings->SetString("Wallpaper", "/usr/share/wall paper.jpg");
    // A name that starts with an underscore lives in memory only: it is missing from the expected
    // file below but can still be read after the save.
    settings->SetString("_MbResult", "3");
    settings->SetString("Language", "de_DE");
    // The value holds all five characters that XML escapes by name, plus a line feed. The line
    // feed has to be written as &#10;, because an XML parser turns a literal one in an attribute
    // into a space.
    settings->SetString("Title", "Tom & \"Jerry\" <'x'>\nnext");
    settings->SetDWORD("Volume", 80);
    settings->SetString("Wallpaper", "/w.png");  // keeps its place
    EXPECT_EQ(S_OK, settings->Save());
    EXPECT_EQ(
        "<MenuSetting>\n"
        "    <Wallpaper value=\"/w.png\"/>\n"
        "    <Language value=\"de_DE\"/>\n"
        "    <Title value=\"Tom &amp; &quot;Jerry&quot; &lt;&apos;x&apos;&gt;&#10;next\"/>\n"
        "    <Volume value=\"80\"/>\n"
        "</MenuSetting>\n",
        ReadFile(ConfigFile()));
    EXPECT_STREQ("3", settings->GetString("_MbResult", nullptr));
    // The successful save cleared the dirty mark, so a second one has nothing to do.
    EXPECT_EQ(S_FALSE, settings->Save());

    // The file loads again into the same settings.
    CComPtr<IOBAppSettingsEx> other = Create();
    ASSERT_EQ(S_OK, other->Load(ConfigFile().c_str(), TRUE));
    EXPECT_STREQ("Tom & \"Jerry\" <'x'>\nnext", other->GetString("Title", nullptr));
    EXPECT_EQ(80u, other->GetDWORD("Volume", 0));
    EXPECT_EQ(nullptr, other->GetString("_MbResult", nullptr));
}

// No call to Save() here: the inner block drops the last reference, and that release writes the
// file. The file may be read only after the block has closed.
TEST_F(Settings, ChangesReachTheFileWhenTheServiceGoesAway) {
    {
        CComPtr<IOBAppSettingsEx> settings = Create();
        settings->SetString("Kept", "yes");
    }
    EXPECT_EQ("<MenuSetting>\n    <Kept value=\"yes\"/>\n</MenuSetting>\n", ReadFile(ConfigFile()));
}

TEST_F(Settings, LoadMergesFilesKeyByKey) {
    // The first of two files to be merged. NoValue has an attribute, but not the one named "value"
    // that carries a setting.
    std::string user = Write("user.xml",
                             "<MenuSetting>\n"
                             "    <Language value=\"en_US\"/>\n"
                             "    <Wallpaper value=\"a.png\"/>\n"
                             "    <NoValue other=\"x\"/>\n"
                             "</MenuSetting>\n");
    // The second file has another root name, which loading accepts, and covers the cases of a
    // merge: a changed value, an element without one, and a name that occurs twice.
    std::string install = Write("preference.xml",
                                "<AnyRootName>"
                                "<Wallpaper value=\"b.png\"/>"
                                "<Language/>"
                                "<NoValue other=\"y\"/>"
                                "<Fresh value=\"1\"/>"
                                "<Fresh value=\"2\"/>"
                                "</AnyRootName>");
    CComPtr<IOBAppSettingsEx> settings = Create();
    // Set before any load, to show that a load without reset keeps what the store already has.
    settings->SetString("Early", "e");
    ASSERT_EQ(S_OK, settings->Load(user.c_str(), FALSE));
    ASSERT_EQ(S_OK, settings->Load(install.c_str(), FALSE));
    EXPECT_STREQ("e", settings->GetString("Early", nullptr));
    EXPECT_STREQ("en_US", settings->GetString("Language", nullptr));  // no value: unchanged
    EXPECT_STREQ("b.png", settings->GetString("Wallpaper", nullptr));  // the later file wins
    EXPECT_STREQ("2", settings->GetString("Fresh", nullptr));         // the last of a name wins
    const char* def = "def";
    // An element without a value counts as missing when it is read, so the caller's default comes
    // back.
    EXPECT_EQ(def, settings->GetString("NoValue", def));

    // A successful load marks the store dirty; settings stay where they were
    // first created, and the one without a value is not written.
    EXPECT_EQ(S_OK, settings->Save());
    EXPECT_EQ(
        "<MenuSetting>\n"
        "    <Early value=\"e\"/>\n"
        "    <Language value=\"en_US\"/>\n"
        "    <Wallpaper value=\"b.png\"/>\n"
        "    <Fresh value=\"2\"/>\n"
        "</MenuSetting>\n",
        ReadFile(ConfigFile()));

    // Reset empties the store first.
    ASSERT_EQ(S_OK, settings->Load(install.c_str(), TRUE));
    // Only preference.xml has been read since the reset, and its Language element has no value, so
    // the earlier "en_US" must be gone as well.
    EXPECT_EQ(nullptr, settings->GetString("Early", nullptr));
    EXPECT_EQ(nullptr, settings->GetString("Language", nullptr));
    EXPECT_STREQ("b.png", settings->GetString("Wallpaper", nullptr));
}

TEST_F(Settings, LoadFailures) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    settings->SetString("Keep", "1");
    // FALSE asks for a merge, so neither the missing file nor the one with unclosed elements may
    // disturb what is stored.
    EXPECT_EQ(E_FAIL, settings->Load((home / "missing.xml").c_str(), FALSE));
    EXPECT_EQ(E_FAIL, settings->Load(Write("bad.xml", "<MenuSetting><a value='1'>").c_str(), FALSE));
    EXPECT_STREQ("1", settings->GetString("Keep", nullptr));
    // With reset the store is emptied even when the read then fails.
    EXPECT_EQ(E_FAIL, settings->Load((home / "missing.xml").c_str(), TRUE));
    EXPECT_EQ(nullptr, settings->GetString("Keep", nullptr));
    // The failed load with reset also dropped the dirty mark that setting Keep had left. The
    // emptied store is therefore not written, and a settings file on disk would keep its contents.
    EXPECT_EQ(S_FALSE, settings->Save());
}

TEST_F(Settings, NamesAndValuesTheFileCannotCarryAreRefused) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    settings->SetString("Good", "1");
    // None of these can be an XML element name: they are empty, start with a digit, or contain a
    // space, a quote or another character that names do not allow.
    const char* names[] = {"a<b", "a b", "a\"b", "", "9lives", "a>b", "a/b", "a&b", "a'b", "x=y"};
    for (const char* name : names) {
        EXPECT_EQ(E_INVALIDARG, settings->SetString(name, "v")) << name;
        // The numeric setter applies the same name check as the text setter.
        EXPECT_EQ(E_INVALIDARG, settings->SetDWORD(name, 1)) << name;
        EXPECT_EQ(nullptr, settings->GetString(name, nullptr)) << name;
    }
    EXPECT_EQ(E_INVALIDARG, settings->SetString(nullptr, "v"));
    // Three kinds of text that a UTF-8 XML file cannot hold: a control character, a lone Latin-1
    // byte that is not valid UTF-8, and the bytes ED A0 80, which would encode the surrogate
    // U+D800.
    const char* values[] = {"bell\x07", "latin1 \xE9", "\xED\xA0\x80"};
    for (const char* value : values) EXPECT_EQ(E_INVALIDARG, settings->SetString("Good", value)) << value;
    EXPECT_EQ(E_INVALIDARG, settings->SetString("Good", nullptr));
    // A refused value must leave the previous one in place.
    EXPECT_STREQ("1", settings->GetString("Good", nullptr));

    // Unusual but valid names and values go through the file unchanged.
    const char* unusual[][2] = {
        {"_hidden", "x"}, {"a.b-c_d", "tab\there"}, {"ns:key", "cr\rlf\n"}, {"\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC"}};
    // The last pair has a name and a value outside ASCII, both in valid UTF-8. The tab, carriage
    // return and line feeds in the others come back unchanged only if the writer escapes them.
    for (auto& pair : unusual) EXPECT_EQ(S_OK, settings->SetString(pair[0], pair[1])) << pair[0];
    ASSERT_EQ(S_OK, settings->Save());
    CComPtr<IOBAppSettingsEx> other = Create();
    ASSERT_EQ(S_OK, other->Load(ConfigFile().c_str(), TRUE));
    EXPECT_STREQ("1", other->GetString("Good", nullptr));
    for (auto& pair : unusual) {
        // Setting "_hidden" succeeds, but the name is not written to the file, so the second store
        // cannot have it.
        if (pair[0][0] == '_') continue;
        EXPECT_STREQ(pair[1], other->GetString(pair[0], nullptr)) << pair[0];
    }
}

TEST_F(Settings, NameOnlyAnotherEncodingAcceptsIsLeftOutOfTheFile) {
    // expat's Latin-1 tables take U+00B5 as a name character, its UTF-8
    // tables do not: such a setting loads but could not be read back from
    // the UTF-8 settings file.
    std::string latin1 = Write("latin1.xml",
                               "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                               "<MenuSetting><\xB5nit value=\"1\"/><Plain value=\"caf\xE9\"/></MenuSetting>");
    CComPtr<IOBAppSettingsEx> settings = Create();
    ASSERT_EQ(S_OK, settings->Load(latin1.c_str(), FALSE));
    // The parser hands over names and values in UTF-8, so the Latin-1 byte B5 is found under the
    // two bytes C2 B5. In the same way E9 in the value becomes C3 A9.
    EXPECT_STREQ("1", settings->GetString("\xC2\xB5nit", nullptr));
    ASSERT_EQ(S_OK, settings->Save());
    // The save succeeds and leaves out only the setting whose name cannot be read back; its
    // neighbour is written.
    EXPECT_EQ("<MenuSetting>\n    <Plain value=\"caf\xC3\xA9\"/>\n</MenuSetting>\n", ReadFile(ConfigFile()));
    CComPtr<IOBAppSettingsEx> other = Create();
    // One unreadable name would make the whole file fail to load, which is why the writer must
    // drop it.
    EXPECT_EQ(S_OK, other->Load(ConfigFile().c_str(), TRUE));
}

TEST_F(Settings, SaveFailureKeepsTheStoreDirty) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    settings->SetString("A", "1");
    // The configuration folder's place is taken by a file: nothing can be
    // created in it.
    TempFolder::Remove(ConfigFolder());
    // A plain file under the folder's name makes each path below it invalid, and this does not
    // depend on permissions, which root would pass.
    WriteFile(ConfigFolder(), "not a folder");
    EXPECT_EQ(E_FAIL, settings->Save());
    // The failed save must not delete or replace what stands in its way.
    EXPECT_EQ("not a folder", ReadFile(ConfigFolder()));
    std::remove(ConfigFolder().c_str());
    // The folder is made again as part of saving (with mode 0750).
    EXPECT_EQ(S_OK, settings->Save());
#ifndef _WIN32
    // The mode depends on who makes the folder: the save gives it 0750, while construction gives
    // it 0700, as FoldersMadeAtConstruction checks.
    EXPECT_EQ(0750u, ModeOf(ConfigFolder()));
#endif
    EXPECT_EQ("<MenuSetting>\n    <A value=\"1\"/>\n</MenuSetting>\n", ReadFile(ConfigFile()));
}

#ifndef _WIN32
// A save must either replace the whole file or leave it as it was. The test makes the write stop
// part of the way and then looks at the old content, the folder and the next save.
TEST_F(Settings, WriteFailingHalfWayKeepsTheOldFile) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    settings->SetString("Old", "kept");
    ASSERT_EQ(S_OK, settings->Save());
    const std::string old = ReadFile(ConfigFile());
    // A mode that the test chose itself shows at the end whether the replacement took over the
    // mode of the old file.
    chmod(ConfigFile().c_str(), 0600);

    // A file-size limit makes the write fail after the first few kilobytes.
    settings->SetString("Huge", std::string(64 * 1024, 'x').c_str());
    // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
    // the write fails with an error that Save() can report.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    small.rlim_cur = 4096;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    // The result is kept and checked only after the limit is lifted, so that neither the checks
    // nor their output run under it.
    HRESULT failed = settings->Save();
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &saved));
    EXPECT_EQ(E_FAIL, failed);
    EXPECT_EQ(old, ReadFile(ConfigFile()));
    // No half-written file is left beside it.
    EXPECT_EQ(std::vector<std::string>{"config.xml"}, FolderListing(home / ".orbilan"));

    // Still dirty: the next save writes everything, keeping the file's mode.
    EXPECT_EQ(S_OK, settings->Save());
    EXPECT_NE(std::string::npos, ReadFile(ConfigFile()).find("<Huge value=\"xxxx"));
    // The retry starts from the store in memory and yields the complete file, still with the mode
    // set above.
    EXPECT_EQ(0600u, ModeOf(ConfigFile()));
}

// A save that cannot write says so on standard error with the file and the
// reason, once until a save succeeds again; the old file stays. A file-size
// limit stands in for a full disk, a file in the folder's place for a folder
// that cannot be written.
TEST_F(Settings, FailedSaveIsSaidOnceUntilASaveSucceeds) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    // One way to make saving fail: block sets it up, unblock takes it back, and reason is the
    // system's error text that must appear in the message.
    const struct {
        const char* name;
        std::function<void()> block, unblock;
        const char* reason;
    } cases[] = {
        {"file size limit",
         [&] {
             // The limit works only because the test stores a 64 KB value: the file would need far
             // more than the 4096 bytes allowed.
             struct rlimit small = saved;
             small.rlim_cur = 4096;
             setrlimit(RLIMIT_FSIZE, &small);
         },
         [&] { setrlimit(RLIMIT_FSIZE, &saved); }, "File too large"},
        {"folder taken by a file",
         [&] {
             // The folder is moved aside and not deleted, so the old settings file can be put back
             // and compared afterwards.
             rename(ConfigFolder().c_str(), (ConfigFolder() + ".away").c_str());
             WriteFile(ConfigFolder(), "not a folder");
         },
         [&] {
             // The file has to go first, because a folder cannot be renamed onto something that is
             // not a folder.
             std::remove(ConfigFolder().c_str());
             rename((ConfigFolder() + ".away").c_str(), ConfigFolder().c_str());
         },
         "Not a directory"},
    };
    const std::string line = "Settings are not saved: " + ConfigFile() + " cannot be written (";
    // Counts how often the message starts in the text; each search begins one character after the
    // previous hit.
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = text.find("Settings are not saved"); at != std::string::npos;
             at = text.find("Settings are not saved", at + 1))
            ++n;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            CComPtr<IOBAppSettingsEx> settings = Create();
            settings->SetString("Old", "kept");
            ASSERT_EQ(S_OK, settings->Save());
            const std::string old = ReadFile(ConfigFile());
            settings->SetString("Huge", std::string(64 * 1024, 'x').c_str());

            testing::internal::CaptureStderr();
            c.block();
            HRESULT first = settings->Save();
            // The second failure in a row returns E_FAIL like the first but must print nothing, so
            // the captured text holds a single message.
            HRESULT second = settings->Save();
            // The obstacle is removed before anything is checked, because a failing ASSERT would
            // leave the test and keep it in place for later tests.
            c.unblock();
            std::string said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(E_FAIL, first);
            EXPECT_EQ(E_FAIL, second);
            EXPECT_EQ(1u, count(said)) << said;
            // Finding the text at position 0 means that nothing else was printed before it. For
            // the first case the message contains "cannot be written (File too large); the file
            // keeps what it had".
            EXPECT_EQ(0u, said.find(line + c.reason + "); the file keeps what it had\n")) << said;
            EXPECT_EQ(old, ReadFile(ConfigFile()));

            // A save that succeeds again makes the next failure said again,
            // and the last release's save counts as one.
            ASSERT_EQ(S_OK, settings->Save());
            settings->SetString("Later", "1");
            testing::internal::CaptureStderr();
            c.block();
            EXPECT_EQ(E_FAIL, settings->Save());
            // This has to happen while saving is still blocked. The store is dirty, so the release
            // tries to save and fails, but silently, because the Save() just before it has already
            // reported the failure.
            settings = nullptr;  // the last release saves once more
            c.unblock();
            said = testing::internal::GetCapturedStderr();
            EXPECT_EQ(1u, count(said)) << said;
        }
        // "Later" was set only while saving was blocked and never reached the file, whereas "Huge"
        // did with the successful save in between.
        EXPECT_EQ(std::string::npos, ReadFile(ConfigFile()).find("Later"));
        EXPECT_NE(std::string::npos, ReadFile(ConfigFile()).find("<Huge value=\"xxxx"));
        // Removes the folder so that the next case starts without this one's file.
        TempFolder::Remove(ConfigFolder());
    }
}

// What a save leaves when its process is killed is removed by the next load
// or save of the file; files of running processes and other names stay.
TEST_F(Settings, LeftoversOfEndedSavesAreRemoved) {
    // Produces the id of a process that has just ended: the child exits at once, and waitpid
    // collects it so that it does not remain as a zombie.
    pid_t ended = fork();
    ASSERT_NE(-1, ended);
    // _exit skips the exit handlers and buffered output that the child inherited from the test
    // program.
    if (ended == 0) _exit(0);
    ASSERT_EQ(ended, waitpid(ended, nullptr, 0));
    const std::string dead = std::to_string(ended);
    // The parent of the test process stands for another program that is still running and may be
    // in the middle of a save.
    const std::string running = std::to_string(getppid());
    CComPtr<IOBAppSettingsEx> settings = Create();
    settings->SetString("A", "1");
    ASSERT_EQ(S_OK, settings->Save());
    // Each name misses one condition for removal, which needs config.xml.tmp, the id of an ended
    // process, a dash and a number. In order: the process runs, there is no dash, no number, a
    // letter follows the number, and the base name is another.
    const std::vector<std::string> kept = {"config.xml.tmp" + running + "-0", "config.xml.tmp" + dead,
                                           "config.xml.tmp" + dead + "-", "config.xml.tmp" + dead + "-1x",
                                           "other.xml.tmp" + dead + "-0"};
    for (const std::string& name : kept) WriteFile(home / (".orbilan/" + name), "kept");
    auto listing = [&] { return FolderListing(home / ".orbilan"); };
    std::vector<std::string> expected = kept;
    expected.push_back("config.xml");
    std::sort(expected.begin(), expected.end());

    // This name meets all the conditions, and its content stops in the middle of a value, as after
    // a kill.
    WriteFile(home / ".orbilan/config.xml.tmp" + dead + "-7", "<MenuSetting><A value=\"half");
    EXPECT_EQ(S_OK, Create()->Load(ConfigFile().c_str(), FALSE));
    EXPECT_EQ(expected, listing());

    WriteFile(home / ".orbilan/config.xml.tmp" + dead + "-8", "<MenuSetting><A value=\"half");
    // The change makes the store dirty; otherwise the save could return S_FALSE.
    settings->SetString("A", "2");
    EXPECT_EQ(S_OK, settings->Save());
    EXPECT_EQ(expected, listing());
}

// Shells killed while saving lose neither the file nor leave their new
// files behind once the next one has started.
TEST_F(Settings, KilledSavesLeaveNothingAtTheNextStart) {
    // A large value makes each save take longer, which raises the chance that the kill lands in
    // the middle of one.
    const std::string big(256 * 1024, 'x');
    for (int round = 0; round < 10; ++round) {
        // The child uses this pipe to tell the parent that its first save is over. From then on a
        // complete file exists, which the final load relies on.
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        pid_t saver = fork();
        ASSERT_NE(-1, saver);
        if (saver == 0) {
            close(ready[0]);
            CComPtr<IOBAppSettingsEx> child;
            if (CreateGlobalService(IID_IOBAppSettingsEx, (void**)&child) != S_OK) _exit(1);
            // The loop has no end of its own; the parent's SIGKILL stops it. The growing count
            // changes the store each time, so there is always something to save.
            for (unsigned n = 0;; ++n) {
                child->SetString("Big", big.c_str());
                child->SetString("Count", std::to_string(n).c_str());
                child->Save();
                if (n == 0 && write(ready[1], "s", 1) != 1) _exit(1);
            }
        }
        // The parent must close its copy of the write end. If the child dies early, read() then
        // returns 0 instead of waiting forever.
        close(ready[1]);
        char byte = 0;
        ASSERT_EQ(1, read(ready[0], &byte, 1)) << "the saver never saved";
        close(ready[0]);
        // Waits of 0, 1, 2 and 3 milliseconds in turn make the kill hit different points of a
        // save.
        usleep(1000 * (round % 4));
        kill(saver, SIGKILL);
        // Collecting the child frees its process id. As a zombie it would still exist, and its
        // leftover file could pass for one in use.
        ASSERT_EQ(saver, waitpid(saver, nullptr, 0));
    }
    CComPtr<IOBAppSettingsEx> next = Create();
    ASSERT_EQ(S_OK, next->Load(ConfigFile().c_str(), FALSE));
    // The load must find one complete save with the full 256 KB value, whichever save that was.
    EXPECT_EQ(big, next->GetString("Big", ""));
    EXPECT_EQ(std::vector<std::string>{"config.xml"}, FolderListing(home / ".orbilan"));
}

TEST_F(Settings, SaveThroughASymbolicLinkReplacesTheLinkedFile) {
    // The link's target lives elsewhere (persistent storage, say); the link
    // may name it absolutely, relatively or through a second link.
    struct Case {
        const char* what;
        std::string target;  // what config.xml points to
        std::string file;    // the file that must receive the settings
    };
    TempFolder storage;
    // The relative target is resolved from the folder of the link, .orbilan, so
    // "../kept/config.xml" means kept/config.xml in home. In the chain, config.xml points to hop,
    // and hop points to the file in storage.
    const Case cases[] = {
        {"absolute", storage / "config.xml", storage / "config.xml"},
        {"relative", "../kept/config.xml", home / "kept/config.xml"},
        {"chain", home / "hop", storage / "chained.xml"},
    };
    ASSERT_EQ(0, mkdir((home / "kept").c_str(), 0700));
    ASSERT_EQ(0, symlink((storage / "chained.xml").c_str(), (home / "hop").c_str()));
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The service comes first because its construction makes the .orbilan folder in which the
        // link is placed.
        CComPtr<IOBAppSettingsEx> settings = Create();
        WriteFile(c.file, "<MenuSetting/>\n");
        // The mode of the target, too, must survive the replacement.
        chmod(c.file.c_str(), 0640);
        std::remove(ConfigFile().c_str());
        ASSERT_EQ(0, symlink(c.target.c_str(), ConfigFile().c_str()));
        // Each round stores another number, so a file written by an earlier round cannot pass for
        // this one's.
        const std::string value = std::to_string(++round);
        settings->SetString("Round", value.c_str());
        ASSERT_EQ(S_OK, settings->Save());
        struct stat st;
        // lstat looks at the link itself; stat would report the target and hide that the link had
        // been replaced.
        ASSERT_EQ(0, lstat(ConfigFile().c_str(), &st));
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
        EXPECT_EQ("<MenuSetting>\n    <Round value=\"" + value + "\"/>\n</MenuSetting>\n", ReadFile(c.file));
        EXPECT_EQ(0640u, ModeOf(c.file));
    }
    // A link to a file not there yet creates it.
    std::remove(ConfigFile().c_str());
    // The link points to nothing yet, so there is no old file whose content or mode could be taken
    // over.
    ASSERT_EQ(0, symlink((storage / "new.xml").c_str(), ConfigFile().c_str()));
    CComPtr<IOBAppSettingsEx> settings = Create();
    settings->SetString("Fresh", "1");
    ASSERT_EQ(S_OK, settings->Save());
    EXPECT_EQ("<MenuSetting>\n    <Fresh value=\"1\"/>\n</MenuSetting>\n", ReadFile(storage / "new.xml"));
}

TEST_F(Settings, FoldersMadeAtConstruction) {
    // The folder must be missing beforehand, or its mode below would not show what the
    // construction does.
    ASSERT_NE(0, access((home / ".orbilan").c_str(), F_OK));
    CComPtr<IOBAppSettingsEx> settings = Create();
    EXPECT_EQ(0700u, ModeOf(home / ".orbilan"));
    EXPECT_EQ(0700u, ModeOf(tempFolder));
}

#endif

// GetString returns a pointer into the store, not a copy for the caller. It must outlast inserts,
// overwrites and merges that concern other names.
TEST_F(Settings, StringStaysValidWhileOtherSettingsChange) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    settings->SetString("Stable", "the original text, long enough to live on the heap");
    const char* stable = settings->GetString("Stable", nullptr);
    // Hundreds of new names would make a growing container move its elements; overwriting Other0
    // each time adds changes to an existing setting.
    for (int i = 0; i < 500; ++i) {
        std::string name = "Other" + std::to_string(i);
        settings->SetString(name.c_str(), std::string(100, 'a' + i % 26).c_str());
        settings->SetString("Other0", name.c_str());
    }
    std::string install = Write("more.xml", "<r><Extra value=\"1\"/><Other3 value=\"2\"/></r>");
    ASSERT_EQ(S_OK, settings->Load(install.c_str(), FALSE));
    // The first check compares addresses, the second reads through the pointer obtained at the
    // start. Together they show that the text was neither moved nor changed.
    EXPECT_EQ(stable, settings->GetString("Stable", nullptr));
    EXPECT_STREQ("the original text, long enough to live on the heap", stable);
}

TEST_F(Settings, ConcurrentUseFromSeveralThreads) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    std::string file = Write("merge.xml", "<r><Shared value=\"file\"/><FromFile value=\"1\"/></r>");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing t. The rest is
        // captured by reference, which holds since all threads are joined before those locals go
        // away.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 300; ++i) {
                // Each thread has 40 names of its own, so it must read back exactly what it just
                // wrote. "Shared" is the setting that all of them overwrite.
                std::string name = "T" + std::to_string(t) + "_" + std::to_string(i % 40);
                settings->SetDWORD(name.c_str(), (DWORD)i);
                settings->SetString("Shared", name.c_str());
                EXPECT_EQ((DWORD)i, settings->GetDWORD(name.c_str(), 0xFFFF));
                if (i % 50 == 0) {
                    // Runs at i = 0, 50, 100, 150, 200 and 250. The results are not checked,
                    // because another thread's save may have left nothing to write.
                    settings->Load(file.c_str(), FALSE);
                    settings->Save();
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // The last pass has i = 299, and 299 % 40 is 19, so T3_19 ends with 299.
    EXPECT_EQ(299u, settings->GetDWORD("T3_19", 0));
    // There is always something left to save here: each thread changes settings again after its
    // own last save at i = 250.
    ASSERT_EQ(S_OK, settings->Save());
    CComPtr<ITreeItem> saved;
    ASSERT_TRUE(CReadXmlFormat::Read(ConfigFile().c_str(), &saved));
    // 4 threads with 40 names each, plus Shared and FromFile, make 162 settings; more would mean
    // duplicates, fewer lost ones.
    EXPECT_EQ(4u * 40u + 2u, saved->GetChildCount());
}

TEST_F(Settings, FacesShareOneObject) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    CComPtr<IOBAppSettings> plain;
    CComPtr<IOBSpecialFolderLocation> folders;
    CComPtr<IXmlParser> xml;
    CComPtr<IUnknown> unknown;
    ASSERT_EQ(S_OK, settings->QueryInterface(IID_IOBAppSettings, (void**)&plain));
    ASSERT_EQ(S_OK, settings->QueryInterface(IID_IOBSpecialFolderLocation, (void**)&folders));
    ASSERT_EQ(S_OK, folders->QueryInterface(IID_IXmlParser, (void**)&xml));
    ASSERT_EQ(S_OK, xml->QueryInterface(IID_IUnknown, (void**)&unknown));
    // The addresses are compared only for these faces. The folder and XML faces are other bases of
    // the object and may have addresses of their own.
    EXPECT_EQ(static_cast<void*>(settings.p), static_cast<void*>(plain.p));
    EXPECT_EQ(static_cast<void*>(settings.p), static_cast<void*>(unknown.p));
    // One count for all faces: the caller's five references plus this one.
    EXPECT_EQ(6u, xml->AddRef());
    // Releasing through one face what was added through another returns the count to the five
    // references held by the smart pointers.
    EXPECT_EQ(5u, folders->Release());
    // The variable points to itself, a value that no call would store, so the check below shows
    // that a refused query leaves it alone.
    void* out = &out;
    EXPECT_EQ(E_NOINTERFACE, xml->QueryInterface(IID_ITreeItem, &out));
    EXPECT_EQ(static_cast<void*>(&out), out);
    // The service can be created only through an interface it has; an XML element is a separate
    // object.
    EXPECT_EQ(E_NOINTERFACE, CreateGlobalService(IID_IXmlElement, &out));
    EXPECT_EQ(E_INVALIDARG, CreateGlobalService(IID_IUnknown, nullptr));
}

#ifdef _WIN32
TEST_F(Settings, SpecialFolders) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    CComPtr<IOBSpecialFolderLocation> folders;
    ASSERT_EQ(S_OK, settings->QueryInterface(IID_IOBSpecialFolderLocation, (void**)&folders));
    // Profile and temporary folder differ between machines, so the expected paths are asked from
    // Windows and not written down here.
    char profile[MAX_PATH] = "";
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_PROFILE, nullptr, 0, profile)));
    char temp[MAX_PATH] = "";
    ASSERT_NE(0u, GetTempPathA(MAX_PATH, temp));
    const std::vector<FolderCase> cases = {
        {ESFL_Home, profile},
        {ESFL_Temp, temp},
        {ESFL_Config, ConfigFolder()},
        {ESFL_Install, "C:\\Moravel"},
        {ESFL_WinUtilInstall, "C:\\MoravelUtil"},
        {ESFL_ApplicationData, "C:\\Documents and Settings\\Default User\\Moravel"},
        {ESFL_DriveC, "C:\\"},
    };
    ExpectFolders(folders, cases);
    const char* path = nullptr;

    // The install folders follow their settings; the others have none.
    settings->SetString("__InstallPath", "D:\\Here");
    settings->SetString("__WinUtilPath", "D:\\Util");
    // The settings are looked up at each call, so a change shows at once without creating the
    // service again.
    ASSERT_EQ(S_OK, folders->GetSpecialFolderLocation(ESFL_Install, &path));
    EXPECT_STREQ("D:\\Here", path);
    ASSERT_EQ(S_OK, folders->GetSpecialFolderLocation(ESFL_WinUtilInstall, &path));
    EXPECT_STREQ("D:\\Util", path);
    ASSERT_EQ(S_OK, folders->GetSpecialFolderLocation(ESFL_DriveC, &path));
    EXPECT_STREQ("C:\\", path);
}

// The switch is read as a number and any value but 0 turns the final save off: "2" does, while
// "yes" reads as 0 and does not. An unset switch counts as 0.
TEST_F(Settings, DontSaveConfigKeepsTheLastReleaseFromSaving) {
    const struct {
        const char* value;
        bool saved;
    } cases[] = {{nullptr, true}, {"1", false}, {"0", true}, {"yes", true}, {"2", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        // The file of the previous case has to go, or the check for its existence would say
        // nothing about this one.
        std::remove(ConfigFile().c_str());
        {
            CComPtr<IOBAppSettingsEx> settings = Create();
            settings->SetString("Changed", "1");
            if (c.value) settings->SetString("__DontSaveConfig", c.value);
        }
        // Checked after the block, since the release at its end is what saves or not.
        EXPECT_EQ(c.saved, Exists(ConfigFile()));
    }
    // An explicit save still writes.
    std::remove(ConfigFile().c_str());
    CComPtr<IOBAppSettingsEx> settings = Create();
    settings->SetString("__DontSaveConfig", "1");
    settings->SetString("Asked", "1");
    // The switch affects only the save at the last release, not one that the caller asks for.
    EXPECT_EQ(S_OK, settings->Save());
    EXPECT_NE(std::string::npos, ReadFile(ConfigFile()).find("<Asked value=\"1\"/>"));
}
#else
TEST_F(Settings, SpecialFolders) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    CComPtr<IOBSpecialFolderLocation> folders;
    ASSERT_EQ(S_OK, settings->QueryInterface(IID_IOBSpecialFolderLocation, (void**)&folders));
    const std::vector<FolderCase> cases = {
        {ESFL_Home, home.Path()},
        {ESFL_Temp, tempFolder},
        {ESFL_Config, home.Path() + "/.orbilan"},
        {ESFL_Install, "/mnt2/root/Moravel"},
        {ESFL_WinUtilInstall, "/mnt2/win/MoravelUtil"},
        {ESFL_ApplicationData, "/root/Moravel"},
        {ESFL_DriveC, "/mnt2/win"},
    };
    ExpectFolders(folders, cases);
    const char* path = nullptr;
    EXPECT_EQ(E_INVALIDARG, folders->GetSpecialFolderLocation(ESFL_Home, nullptr));

    // The variables are removed after construction, so the answers below show that paths are
    // worked out at each call. The fallback for both is "/root", which explains the double slash:
    // "/tmp/" + "/root" + "_tamboro".
    unsetenv("USER");
    unsetenv("HOME");
    ASSERT_EQ(S_OK, folders->GetSpecialFolderLocation(ESFL_Temp, &path));
    EXPECT_STREQ("/tmp//root_tamboro", path);
    ASSERT_EQ(S_OK, folders->GetSpecialFolderLocation(ESFL_Config, &path));
    EXPECT_STREQ("/root/.orbilan", path);
    setenv("HOME", home.Path().c_str(), 1);  // the final save goes here
}
#endif

#ifndef _WIN32
// The temporary folder is used only when nobody else can reach or swap it.
TEST(PrivateFolder, OnlyARealPrivateDirectoryOfTheUserIsAccepted) {
    TempFolder base;
    std::string made = base / "made";
    EXPECT_TRUE(OBEnsurePrivateFolder(made.c_str()));
    EXPECT_EQ(0700u, ModeOf(made));
    // The second call finds the folder that the first one made and accepts it because type, owner
    // and mode fit.
    EXPECT_TRUE(OBEnsurePrivateFolder(made.c_str()));  // existing and fine

    std::string open = base / "open";
    ASSERT_EQ(0, mkdir(open.c_str(), 0700));
    // chmod follows because mkdir's mode passes through the umask; this makes 0755 certain. The
    // folder differs from an accepted one only in letting others in.
    ASSERT_EQ(0, chmod(open.c_str(), 0755));
    std::string link = base / "link";
    // The target is a folder that was just accepted, so a refusal here is due to the link alone.
    ASSERT_EQ(0, symlink(made.c_str(), link.c_str()));
    std::string file = base / "file";
    WriteFile(file, "");
    std::string dangling = base / "dangling";
    ASSERT_EQ(0, symlink((base / "nowhere").c_str(), dangling.c_str()));
    for (const std::string& path : {open, link, file, dangling}) {
        testing::internal::CaptureStderr();
        EXPECT_FALSE(OBEnsurePrivateFolder(path.c_str())) << path;
        // The message must name the refused path, so that a user can find what is in the way.
        std::string message = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, message.find(path)) << message;
    }
    // A refused folder is not repaired by changing its mode, and for the dangling link no folder
    // is made at the target.
    EXPECT_EQ(0755u, ModeOf(open));  // left as it was
    EXPECT_NE(0, access((base / "nowhere").c_str(), F_OK));
    // Only the last part of a path is created; a missing parent is a failure.
    EXPECT_FALSE(OBEnsurePrivateFolder((base / "no/parent").c_str()));

    // Giving a folder to another user needs root, so this part is skipped for other users. The
    // mode is 0700, which leaves the owner as the only reason to refuse.
    if (geteuid() == 0) {
        std::string foreign = base / "foreign";
        ASSERT_EQ(0, mkdir(foreign.c_str(), 0700));
        ASSERT_EQ(0, chown(foreign.c_str(), 65534, 65534));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(OBEnsurePrivateFolder(foreign.c_str()));
        EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("another user"));
    }
}

TEST_F(Settings, UnsafeTemporaryFolderIsRefusedAtConstruction) {
    // The folder has to exist before the service does. The umask from SetUp would reduce 0777 to
    // 0755, hence the chmod after it.
    ASSERT_EQ(0, mkdir(tempFolder.c_str(), 0777));
    ASSERT_EQ(0, chmod(tempFolder.c_str(), 0777));
    testing::internal::CaptureStderr();
    // Create() still expects S_OK: a refused temporary folder is reported on standard error but
    // does not stop the service from being created.
    CComPtr<IOBAppSettingsEx> settings = Create();
    std::string message = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, message.find(tempFolder + " is not used")) << message;
    EXPECT_EQ(0777u, ModeOf(tempFolder));
    // The settings themselves keep working.
    EXPECT_EQ(S_OK, settings->SetString("A", "1"));
}
#endif

TEST_F(Settings, XmlFacade) {
    CComPtr<IOBAppSettingsEx> settings = Create();
    CComPtr<IXmlParser> xml;
    ASSERT_EQ(S_OK, settings->QueryInterface(IID_IXmlParser, (void**)&xml));

    CComPtr<IXmlElement> root;
    ASSERT_EQ(S_OK, xml->CreateElement("doc", &root));
    CComPtr<IXmlElement> child;
    ASSERT_EQ(S_OK, xml->CreateElement("child", &child));
    // The ampersand checks both directions: it is written as &amp; and must come back as a plain
    // character from all four readers below.
    child->SetAttribute("k", "v&w");
    root->AddChildElement(child);
    std::string path = home / "facade.xml";
    ASSERT_EQ(S_OK, xml->Write(path.c_str(), root));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<doc>\n    <child k=\"v&amp;w\"/>\n</doc>\n\n",
              ReadFile(path));

    // Wraps each way of reading in the same signature, so that a single loop can check path,
    // stream, pipe and text against one expected result.
    struct Reader {
        const char* what;
        std::function<HRESULT(IXmlElement**)> read;
    };
    // The stream is opened once and read once, from its start, because reading uses it up.
    FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, stream);
#ifdef _WIN32
    std::string command = "type \"" + path + "\"";
    // A command that succeeds without printing anything, for the case of an empty pipe below.
    const char* silent = "exit 0";
#else
    std::string command = "cat '" + path + "'";
    const char* silent = "true";
#endif
    std::vector<Reader> readers = {
        {"path", [&](IXmlElement** out) { return xml->Read(path.c_str(), out); }},
        {"stream", [&](IXmlElement** out) { return xml->Read(stream, out); }},
        {"pipe", [&](IXmlElement** out) { return xml->PipeRead(command.c_str(), out); }},
        {"text", [&](IXmlElement** out) { return xml->StringRead(ReadFile(path).c_str(), out); }},
    };
    for (const Reader& reader : readers) {
        CComPtr<IXmlElement> read;
        ASSERT_EQ(S_OK, reader.read(&read)) << reader.what;
        CComPtr<IXmlElement> first;
        ASSERT_EQ(S_OK, read->GetChildElement("child", &first)) << reader.what;
        const char* value = nullptr;
        ASSERT_EQ(S_OK, first->GetAttribute("k", &value));
        EXPECT_STREQ("v&w", value) << reader.what;
    }
    // The test closes the stream itself, so reading from it has to leave it open.
    std::fclose(stream);

    // Shared by the failing reads below. It must still be null at the end, which shows that none
    // of them handed out an element.
    CComPtr<IXmlElement> none;
    EXPECT_EQ(E_FAIL, xml->Read((home / "missing.xml").c_str(), &none));
    EXPECT_EQ(E_FAIL, xml->StringRead("<broken", &none));
    EXPECT_EQ(E_FAIL, xml->PipeRead(silent, &none));
    EXPECT_EQ(nullptr, none.p);
    // The parent folder does not exist, and writing does not create it.
    EXPECT_EQ(E_FAIL, xml->Write((home / "no/folder.xml").c_str(), root));
    EXPECT_EQ(E_FAIL, xml->Write(path.c_str(), nullptr));
    CComPtr<IXmlElement> bad;
    // The result is not checked here: what matters is that an element whose name contains a space
    // is refused at the latest when it is written.
    xml->CreateElement("bad name", &bad);
    EXPECT_EQ(E_FAIL, xml->Write((home / "bad.xml").c_str(), bad));
}
