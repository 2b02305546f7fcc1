// The registry text form of GUIDs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "OBGuids.h"
#include "util.h"

namespace {

// Checks the conversion of GUIDs to text and back. GUIDToString hands out a pointer to text it
// keeps itself, and StringToGUID reports S_OK, S_FALSE or E_INVALIDARG. Text copies what the
// pointer leads to at once, so a later conversion cannot change a result under test. The parsing
// tests give the target GUID a known value first, which shows what a call wrote and what it left
// alone.
std::string Text(const GUID& g) {
    const char* text = nullptr;
    GUIDToString(g, &text);
    return text;
}

TEST(GuidText, FormatsInLowerCase) {
    EXPECT_EQ(Text(IID_IUnknown), "{00000000-0000-0000-c000-000000000046}");
    EXPECT_EQ(Text(Domain_Scheduler), "{a648c628-4372-11de-8aa1-00a0d1df152b}");
}

TEST(GuidText, RoundTripsTheFixedTable) {
    const GUID table[] = {IID_IUnknown,    IID_IOBAppEnvironment, IID_IOBXmbGuiManager, Domain_InputProvider,
                          Domain_Scheduler, Domain_GlobalService,  OBRoleID_IO,          OBRoleID_Render};
    for (const GUID& g : table) {
        // Starts from filler, so a field the parser leaves out is not right by chance.
        GUID back = {0xFFFFFFFF, 0xFFFF, 0xFFFF, {1, 2, 3, 4, 5, 6, 7, 8}};
        EXPECT_EQ(StringToGUID(Text(g).c_str(), &back), S_OK) << Text(g);
        EXPECT_EQ(back, g) << Text(g);
    }
}

TEST(GuidText, ReadsUpperCaseAndTextWithoutBraces) {
    GUID g = {};
    EXPECT_EQ(StringToGUID("{A648C628-4372-11DE-8AA1-00A0D1DF152B}", &g), S_OK);
    EXPECT_EQ(g, Domain_Scheduler);
    g = {};
    EXPECT_EQ(StringToGUID("D38BA2A4-0958-44d4-8e90-5ac9d2f84ab3", &g), S_OK);
    EXPECT_EQ(g, Domain_GlobalService);
}

TEST(GuidText, MissingGroupsKeepTheirFields) {
    const GUID start = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44, 0x44}};
    GUID g = start;
    // Two groups and no closing brace: short text counts as S_FALSE, and the fields of the absent
    // groups stay as they were.
    EXPECT_EQ(StringToGUID("{abcdef01-2345", &g), S_FALSE);
    EXPECT_EQ(g.Data1, 0xabcdef01u);
    EXPECT_EQ(g.Data2, 0x2345);
    EXPECT_EQ(g.Data3, 0x3333);
    EXPECT_EQ(std::memcmp(g.Data4, start.Data4, 8), 0);
    g = start;
    // The group c000 fills two bytes of Data4, 0xC0 and 0x00. The third byte belongs to the absent
    // fifth group and keeps 0x44.
    EXPECT_EQ(StringToGUID("{00000000-0000-0000-c000}", &g), S_FALSE);
    EXPECT_EQ(g.Data4[0], 0xC0);
    EXPECT_EQ(g.Data4[1], 0x00);
    EXPECT_EQ(g.Data4[2], 0x44);
    g = start;
    EXPECT_EQ(StringToGUID("", &g), S_FALSE);
    EXPECT_EQ(g, start);
}

TEST(GuidText, RejectsMalformedTextAndLeavesTheGuidAlone) {
    const char* malformed[] = {
        "{a648c628-4372-11de-8aa1-00a0d1df152g}",   // not a digit
        "{a648c628x-4372-11de-8aa1-00a0d1df152b}",  // stray letter
        "{1a648c628-4372-11de-8aa1-00a0d1df152b}",  // Data1 too long
        "{a648c628-43721-11de-8aa1-00a0d1df152b}",  // Data2 too long
        "{a648c628-4372-11de-8aa1-00a0d1df152b00}", // Data4 too long
        "{a648c628-4372-11de-8aa1-00a0d1df152}",    // odd digit count
        "{a648c628--11de-8aa1-00a0d1df152b}",       // empty group
        "{a648c628-4372-11de-8aa1-00a0-d1df152b}",  // six groups
        "{a648c628-4372-11de-8aa1-00a0d1df152b}x",  // text after the brace
        "{a648c628-4372-11de-8aa1-}",               // ends in a hyphen
        "{ a648c628-4372-11de-8aa1-00a0d1df152b}",  // blank
        "{-}",
    };
    for (const char* text : malformed) {
        // Set anew for each text. The first entry has 31 good digits before its g, so even a fault
        // found late must leave no field changed.
        GUID g = Domain_Theme;
        EXPECT_EQ(StringToGUID(text, &g), E_INVALIDARG) << text;
        EXPECT_EQ(g, Domain_Theme) << text;
    }
    GUID g = Domain_Theme;
    EXPECT_EQ(StringToGUID(nullptr, &g), E_INVALIDARG);
    EXPECT_EQ(StringToGUID("{a648c628-4372-11de-8aa1-00a0d1df152b}", nullptr), E_INVALIDARG);
}

TEST(GuidText, EachThreadKeepsItsOwnText) {
    const char* mine = nullptr;
    GUIDToString(Domain_Desktop, &mine);
    std::string other;
    // Formats on a second thread while mine still points at the first thread's text; a buffer
    // shared by all threads would now hold the other GUID. The join completes other before it is
    // compared.
    std::thread([&other] { other = Text(Domain_ToolTips); }).join();
    EXPECT_STREQ(mine, "{9a0ed68e-7745-11de-859d-00a0d1df152b}");
    EXPECT_EQ(other, "{38454d3a-7834-11de-a876-00a0d1df152b}");
}

}  // namespace
