// The element names of layouts: their classes, the styles their attributes
// make and the texts their widgets are created with.
#include <gtest/gtest.h>

#include "layout_test_support.h"
#include "tavlet_layout_format.h"

using layout_test::CLanguage;
using layout_test::ParseElement;

// Checks the records that FindLayoutKind returns for element names and the two functions that work
// from them, LayoutStyle and LayoutKindText. The first test pins the record of each name, the
// second how attributes change the default style, the third where the text of a widget comes from.
// The later two parse a piece of XML, find the kind by the name of the element and pass both on.
// Styles are compared as whole values, so a changed default in a record also breaks the cases
// built on it.
TEST(LayoutKinds, EveryElementNameHasItsClassTextAndChildren) {
    const struct {
        const char* name;
        ELayoutMaker maker;
        int tavletClass;
        DWORD style;
        ELayoutText text;
        ELayoutChildren children;
    } cases[] = {
        {"PopUp", ELayoutMaker::Widget, ETavletClass_PopUp, 0x22, ELayoutText::StringId, ELayoutChildren::Widgets},
        {"Label", ELayoutMaker::Widget, ETavletClass_Static, 0x4041, ELayoutText::StringId, ELayoutChildren::Widgets},
        {"Static", ELayoutMaker::Widget, ETavletClass_Static, 0x4041, ELayoutText::StringId, ELayoutChildren::Widgets},
        {"Edit", ELayoutMaker::Widget, ETavletClass_Edit, 0x61, ELayoutText::StringId, ELayoutChildren::Widgets},
        {"Button", ELayoutMaker::Widget, ETavletClass_Button, 0x61, ELayoutText::StringId, ELayoutChildren::Widgets},
        {"DropList", ELayoutMaker::Widget, ETavletClass_DropList, 0x61, ELayoutText::Empty,
         ELayoutChildren::EntriesThenWidgets},
        {"ListBox", ELayoutMaker::Widget, ETavletClass_ListBox, 0x61, ELayoutText::Empty,
         ELayoutChildren::EntriesThenWidgets},
        {"Anime", ELayoutMaker::Widget, ETavletClass_Anime, 0x41, ELayoutText::Empty, ELayoutChildren::Widgets},
        {"Scroll", ELayoutMaker::Widget, ETavletClass_Scroll, 0x41, ELayoutText::None, ELayoutChildren::Widgets},
        {"View", ELayoutMaker::Widget, ETavletClass_View, 0x41, ELayoutText::StringId, ELayoutChildren::Widgets},
        {"Menu", ELayoutMaker::Widget, ETavletClass_Menu, 0x10202, ELayoutText::Menu, ELayoutChildren::MenuItems},
        {"Image", ELayoutMaker::Image, ETavletClass_Static, 0x4041, ELayoutText::Empty, ELayoutChildren::None},
        {"BusyAnime", ELayoutMaker::BusyAnime, ETavletClass_Anime, 0, ELayoutText::None, ELayoutChildren::None},
    };
    for (const auto& c : cases) {
        const SLayoutKind* kind = FindLayoutKind(c.name);
        ASSERT_NE(nullptr, kind) << c.name;
        EXPECT_STREQ(c.name, kind->name);
        EXPECT_EQ(c.maker, kind->maker) << c.name;
        EXPECT_EQ(c.tavletClass, (int)kind->tavletClass) << c.name;
        EXPECT_EQ(c.style, kind->style) << c.name;
        EXPECT_EQ(c.text, kind->text) << c.name;
        EXPECT_EQ(c.children, kind->children) << c.name;
    }
    // Only a menu goes without "pos", at depth 9.0 whatever "depth" says;
    // pictures and busy animations stay at their own depth.
    const SLayoutKind* menu = FindLayoutKind("Menu");
    EXPECT_FALSE(menu->hasPosition);
    EXPECT_FALSE(menu->hasDepth);
    EXPECT_FLOAT_EQ(9.0f, menu->fixedDepth);
    EXPECT_FALSE(FindLayoutKind("Image")->hasDepth);
    EXPECT_FALSE(FindLayoutKind("BusyAnime")->hasDepth);
    EXPECT_TRUE(FindLayoutKind("Button")->hasPosition);
    EXPECT_TRUE(FindLayoutKind("Button")->hasDepth);
    // Names are compared byte for byte; others are for the creator functions.
    for (const char* name : {"button", "Frame", "String", "Separator", "", "PopUp "}) {
        EXPECT_EQ(nullptr, FindLayoutKind(name)) << name;
    }
    // Null is answered like an unknown name.
    EXPECT_EQ(nullptr, FindLayoutKind(nullptr));
}

TEST(LayoutKinds, StyleAttributesAndKindKeysChangeTheDefaultStyle) {
    // Each expected style is the default of the kind with bits added or removed. A pop-up starts
    // at 0x22, loses 0x2 with frame="0" and gains 0x40 with child="1", which makes 0x60. The label
    // with four flags starts at 0x4041, gains 0x430 from the three non-zero ones and loses 0x4000
    // through disabled="0", which leaves 0x471.
    const struct {
        const char* xml;
        // Bits from 0x10000 up are shared between kinds with different meanings: vertical="0" sets
        // 0x10000 on a scroll bar, and an edit's keys use the same bit. A key must therefore be
        // read only for its own kind. Attribute words are matched with their case, so
        // align="Right" leaves a label at 0x4041.
        DWORD style;
    } cases[] = {
        // The flags of every widget kind set their bit when non-zero and clear it at 0.
        {"<Button visible=\"0\"/>", 0x60},
        {"<PopUp frame=\"0\" child=\"1\"/>", 0x60},
        {"<Label hoverFocus=\"1\" needFocus=\"1\" transparent=\"2\" disabled=\"0\"/>", 0x471},
        {"<Menu frame=\"0\"/>", 0x10200},
        // Left is a label's default and centre a button's: no bit for them.
        {"<Label align=\"left\"/>", 0x4041},
        {"<Label align=\"right\"/>", 0x24041},
        {"<Label align=\"center\" valign=\"center\"/>", 0x244041},
        {"<Static valign=\"bottom\" underline=\"1\" ellipsis=\"1\"/>", 0x584041},
        {"<Label align=\"Right\" valign=\"top\" underline=\"0\"/>", 0x4041},
        {"<Button align=\"center\"/>", 0x61},
        {"<Button align=\"left\" valign=\"top\"/>", 0x50061},
        {"<Button align=\"right\" valign=\"bottom\" underline=\"1\" hoverUnderline=\"1\"/>", 0x3A0061},
        // Edit keys only set bits; a list box's keys set or clear theirs.
        {"<Edit readOnly=\"0\"/>", 0x61},
        {"<Edit number=\"1\" password=\"1\" readOnly=\"1\" multiLine=\"1\"/>", 0xF0061},
        {"<ListBox singleClick=\"1\" hoverSelect=\"1\" noVScroll=\"1\"/>", 0xB0061},
        {"<ListBox singleClick=\"0\"/>", 0x61},
        // A scroll bar is vertical unless "vertical" reads as 0.
        {"<Scroll/>", 0x41},
        {"<Scroll vertical=\"1\"/>", 0x41},
        {"<Scroll vertical=\"0\"/>", 0x10041},
        {"<Scroll vertical=\"no\" silentDrag=\"1\"/>", 0x30041},
        // Keys of one kind mean nothing to another.
        {"<Edit align=\"right\" singleClick=\"1\"/>", 0x61},
        {"<View vertical=\"0\" ellipsis=\"1\"/>", 0x41},
        // Pictures and busy animations read no style attribute.
        {"<Image visible=\"0\" frame=\"1\"/>", 0x4041},
        {"<BusyAnime visible=\"1\"/>", 0},
    };
    for (const auto& c : cases) {
        CComPtr<IXmlElement> element = ParseElement(c.xml);
        // Stops here when the XML did not parse, because the element is used through the pointer
        // next.
        ASSERT_TRUE(element) << c.xml;
        const char* name = nullptr;
        // The name is taken from the parsed element, so the XML of a case alone decides which kind
        // is tested.
        ASSERT_EQ(S_OK, element->GetName(&name));
        const SLayoutKind* kind = FindLayoutKind(name);
        ASSERT_NE(nullptr, kind) << c.xml;
        EXPECT_EQ(c.style, LayoutStyle(*kind, element)) << c.xml;
    }
}

TEST(LayoutKinds, TheTextOfAKindComesFromItsOwnRule) {
    // Knows one id and hands any other key back with E_FAIL. "As written" therefore reaches the
    // widget unchanged: a failed lookup still leaves a usable text. The object has a private
    // destructor and starts at a count of zero, so it has to live on the heap and be held by a
    // counting pointer.
    CComPtr<CLanguage> language(new CLanguage("IDS_GO", "Go on"));
    // Label, Button and View look their attribute up, and a missing one gives an empty text. A
    // drop list and an animation stay empty whatever the attribute says, a menu is always "Menu",
    // and a scroll bar has no text at all, which the function reports by returning false.
    const struct {
        const char* xml;
        bool hasText;
        const char* text;
    } cases[] = {
        {"<Button text=\"IDS_GO\"/>", true, "Go on"},    {"<Label text=\"As written\"/>", true, "As written"},
        {"<Label/>", true, ""},                          {"<View text=\"IDS_GO\"/>", true, "Go on"},
        {"<DropList text=\"IDS_GO\"/>", true, ""},       {"<Anime text=\"x\"/>", true, ""},
        {"<Menu text=\"IDS_GO\"/>", true, "Menu"},       {"<Scroll text=\"IDS_GO\"/>", false, ""},
    };
    for (const auto& c : cases) {
        CComPtr<IXmlElement> element = ParseElement(c.xml);
        ASSERT_TRUE(element) << c.xml;
        const char* name = nullptr;
        ASSERT_EQ(S_OK, element->GetName(&name));
        // Differs from every expected text, the empty one included, so a call that returns true
        // without writing its result is caught.
        std::string text = "before";
        EXPECT_EQ(c.hasText, LayoutKindText(*FindLayoutKind(name), element, language, &text)) << c.xml;
        // When there is no text only the false result counts; what the string holds then is left
        // open.
        if (c.hasText) {
            EXPECT_EQ(c.text, text) << c.xml;
        }
    }
}
