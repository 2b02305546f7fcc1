// Language tables: the main table, files merged under names, and what a
// file that is no language file changes. Built natively and for Windows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "MenuManager/ob_language_tables.h"
#include "temp_dir_support.h"

namespace {

// Writes small language files to a temporary directory, loads them into fresh tables and reads
// strings and fonts back by id. Language wraps the entries in the expected root and its two
// tables, File puts the result on disk, and Text looks an id up and checks the result code along
// with it. A string is searched in the named tables in the order of their names, then in the main
// table, and an id found nowhere comes back as its own text with E_FAIL.
std::string Language(const std::string& strings, const std::string& fonts = "") {
    return "<SolvaneLanguage><StringTable>" + strings + "</StringTable><FontTable>" + fonts +
           "</FontTable></SolvaneLanguage>";
}

class LanguageTables : public ::testing::Test {
protected:
    std::string File(const std::string& name, const std::string& text) {
        std::string path = dir / name;
        FILE* file = std::fopen(path.c_str(), "wb");
        // Not an ASSERT, because those return without a value and this function has to return the
        // path.
        EXPECT_NE(file, nullptr) << path;
        if (file) {
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        return path;
    }
    std::string Text(const char* id, HRESULT expected = S_OK) {
        const char* text = nullptr;
        EXPECT_EQ(tables.LoadString(id, &text), expected) << id;
        // A std::string must not be built from a null pointer, so null is turned into a text that
        // shows up in the failure message.
        return text ? text : "<null>";
    }

    test_support::TempDir dir;
    COBLanguageTables tables;
};

TEST_F(LanguageTables, NamedTablesComeFirstInOrderOfTheirNames) {
    ASSERT_TRUE(tables.LoadMain(File("main.xml", Language("<Entry id='Title' value='main'/><Entry id='Only' value='m'/>")).c_str()));
    EXPECT_EQ(Text("Title"), "main");
    const std::string a = File("a.xml", Language("<Entry id='Title' value='from a'/>"));
    const std::string b = File("b.xml", Language("<Entry id='Title' value='from b'/><Entry id='B' value='bb'/>"));
    // Loaded b first: the order of the names counts, not of the loads.
    EXPECT_EQ(tables.LoadLanguageFile("b", b.c_str()), S_OK);
    EXPECT_EQ(tables.LoadLanguageFile("a", a.c_str()), S_OK);
    EXPECT_EQ(Text("Title"), "from a");
    EXPECT_EQ(Text("B"), "bb");
    EXPECT_EQ(Text("Only"), "m");
    EXPECT_EQ(Text("Nowhere", E_FAIL), "Nowhere");

    EXPECT_EQ(tables.UnloadLanguageFile("a"), S_OK);
    // Each name keeps its own table, so unloading one uncovers the entry of the next instead of
    // losing the id.
    EXPECT_EQ(Text("Title"), "from b");
    EXPECT_EQ(tables.UnloadLanguageFile("b"), S_OK);
    EXPECT_EQ(Text("Title"), "main");
    // Unloading a name that was never loaded counts as success.
    EXPECT_EQ(tables.UnloadLanguageFile("never"), S_OK);
}

TEST_F(LanguageTables, LoadingAgainUnderANameReplacesItsTables) {
    EXPECT_EQ(tables.LoadLanguageFile("x", File("1.xml", Language("<Entry id='Old' value='1'/><Entry id='Both' value='1'/>")).c_str()), S_OK);
    EXPECT_EQ(tables.LoadLanguageFile("x", File("2.xml", Language("<Entry id='Both' value='2'/>")).c_str()), S_OK);
    EXPECT_EQ(Text("Both"), "2");
    // The second load drops the whole earlier table and does not merge into it, so an id missing
    // from the new file is gone.
    EXPECT_EQ(Text("Old", E_FAIL), "Old");
}

TEST_F(LanguageTables, WhatIsNoLanguageFileChangesNothing) {
    EXPECT_EQ(tables.LoadLanguageFile("x", File("ok.xml", Language("<Entry id='Kept' value='k'/>")).c_str()), S_OK);
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"other root", File("other.xml", "<Other><StringTable><Entry id='Kept' value='no'/></StringTable></Other>")},
        {"malformed", File("bad.xml", "<SolvaneLanguage><StringTable>")},
        {"missing", dir / "absent.xml"},
    };
    for (const auto& c : cases) {
        // A file that cannot be used still answers S_OK, so the result does not tell whether
        // anything was loaded. The name is the one already in use, so a file wrongly accepted
        // would replace the kept entry.
        EXPECT_EQ(tables.LoadLanguageFile("x", c.path.c_str()), S_OK) << c.what;
        EXPECT_EQ(Text("Kept"), "k") << c.what;
    }
    // A null name or path does fail, unlike bad content.
    EXPECT_EQ(tables.LoadLanguageFile(nullptr, cases[0].path.c_str()), E_FAIL);
    EXPECT_EQ(tables.LoadLanguageFile("x", nullptr), E_FAIL);
}

TEST_F(LanguageTables, EntriesWithoutTheirAttributesAndFonts) {
    const std::string longName(300, 'f');
    ASSERT_TRUE(tables.LoadMain(
        File("main.xml", Language("<Entry id='NoValue'/><Entry value='no id'/><Other id='O' value='o'/>"
                                  "<Entry id='Later' value='1'/><Entry id='Later' value='2'/>",
                                  "<Entry id='Big' font='a.ttf' size='24'/><Entry id='NoSize' font='b.ttf'/>"
                                  "<Entry id='Long' font='" +
                                      longName + "' size='10'/>"))
            .c_str()));
    // An entry without a value is not stored, so its id behaves like an unknown one.
    EXPECT_EQ(Text("NoValue", E_FAIL), "NoValue");
    EXPECT_EQ(Text("O", E_FAIL), "O");
    // Within one file the last entry of an id wins.
    EXPECT_EQ(Text("Later"), "2");
    FontInfo font;
    ASSERT_TRUE(tables.FindFont("Big", &font));
    EXPECT_STREQ(font.szFilename, "a.ttf");
    EXPECT_EQ(font.nSize, 24);
    // A font entry needs its size; no default takes its place.
    EXPECT_FALSE(tables.FindFont("NoSize", &font));
    EXPECT_FALSE(tables.FindFont("Long", &font)) << "a name that does not fit is left out";

    // Fonts of a named file are kept, but only the main table is asked.
    EXPECT_EQ(tables.LoadLanguageFile("n", File("n.xml", Language("", "<Entry id='Named' font='n.ttf' size='9'/>")).c_str()), S_OK);
    EXPECT_FALSE(tables.FindFont("Named", &font));
    // A failed main load empties the main tables.
    EXPECT_FALSE(tables.LoadMain((dir / "absent.xml").c_str()));
    EXPECT_EQ(Text("Later", E_FAIL), "Later");
}

}  // namespace
