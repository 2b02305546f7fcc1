// Reading the theme file: image lists, repeated sections, missing values,
// fonts, custom sections and the release of everything at Close.
#include <string>
#include <vector>

#include "theme_test_support.h"

using namespace theme_test;

namespace {

// The same borders for all three rows.
std::string Borders(const char* v, const char* h) {
    // The horizontal list is written three times because each row of pieces has its own attribute,
    // while the columns share one. Borders("20,10,20", "20,10,20") therefore gives outer pieces of
    // 20 pixels on every side.
    return std::string("vborders=\"") + v + "\" hborders1=\"" + h + "\" hborders2=\"" + h + "\" hborders3=\"" + h +
           "\"";
}

// A point inside each of the nine regions of a 300 x 200 frame with 20
// pixel borders.
const int kProbe[9][2] = {{5, 5},   {150, 5},   {295, 5},   {5, 100}, {150, 100},
                          {295, 100}, {5, 195}, {150, 195}, {295, 195}};

// Each test writes its pictures, loads a theme text with them and draws on surfaces of its own.
// The probes of kProbe run row by row, so index 4 of a Regions or DrawWindow result is the centre
// piece at (150, 100).
class ThemeFileTest : public ThemeTest {
protected:
    // 1024 x 600 is the design size, so the numbers in the theme texts can be compared directly
    // with pixels.
    void SetUp() override { OpenAt(1024, 600); }

    // The colour index found in each region of a drawn window, -1 where
    // nothing was drawn, -2 for a colour that is no piece colour.
    std::vector<int> Regions(IDirectFBSurface* surface) {
        std::vector<int> found;
        for (const auto& probe : kProbe) {
            uint32_t pixel = Pixel(surface, probe[0], probe[1]);
            // The starting value only stands if no palette colour matches below. A pixel that was
            // drawn in a wrong or blended colour so ends as -2 and cannot pass for an empty
            // region.
            int index = pixel == 0 ? -1 : -2;
            for (int i = 0; i < 9; i++)
                if (graphic_test::Near(kPiece[i], pixel)) index = i;
            found.push_back(index);
        }
        return found;
    }

    // Draws on a fresh surface each time, so pieces from an earlier call cannot show up in the
    // result. A failing DrawFrame is recorded, but the regions are still read and returned.
    std::vector<int> DrawWindow(ETavletClass kind = ETavletClass_PopUp) {
        IDirectFBSurface* surface = Surface(300, 200);
        EXPECT_EQ(theme->DrawFrame(surface, kind, ETavletStyle_Frame, 0), S_OK);
        return Regions(surface);
    }
};

// Both lists go by position: entry i of names is meant for piece i, and expected has nine entries
// whatever the length of names.
struct ListCase {
    const char* name;
    std::vector<int> names;     // colour index of each name; -1 empty name, 100 + i " name_i"
    std::vector<int> expected;  // colour index found in each piece, -1 empty
};

class ImageListTest : public ThemeFileTest, public ::testing::WithParamInterface<ListCase> {};

// Turns the coded names into an imgs attribute and checks which colour lands in which piece. {0,
// -1, 2} becomes "set_0.png,,set_2.png", so the empty name still takes up the second position.
TEST_P(ImageListTest, NamesFillThePiecesInOrder) {
    WriteSet("set");
    std::string list;
    for (size_t i = 0; i < GetParam().names.size(); i++) {
        int n = GetParam().names[i];
        // The comma goes before each entry except the first, even when the entry itself adds
        // nothing. Without this an empty name would vanish and the later names would move up one
        // piece.
        if (i) list += ",";
        // The blank is put in on purpose: 101 gives " set_1.png", which names no file although
        // "set_1.png" exists, so its piece has to stay empty.
        if (n >= 100) list += " set_" + std::to_string(n - 100) + ".png";
        if (n >= 0 && n < 100) list += "set_" + std::to_string(n) + ".png";
    }
    Load("<Theme><Windows " + Borders("20,10,20", "20,10,20") + " imgs=\"" + list + "\"/></Theme>");
    EXPECT_EQ(DrawWindow(), GetParam().expected);
}

// The list of eleven runs backwards, so a piece that ignored the order of names and took its own
// index would be noticed. In the last case 42 becomes "set_42.png", which is not among the written
// pictures.
INSTANTIATE_TEST_SUITE_P(
    Lists, ImageListTest,
    ::testing::Values(ListCase{"FourNames", {0, 1, 2, 3}, {0, 1, 2, 3, -1, -1, -1, -1, -1}},
                      ListCase{"ElevenNamesIgnoreTheLastTwo",
                               {8, 7, 6, 5, 4, 3, 2, 1, 0, 4, 4},
                               {8, 7, 6, 5, 4, 3, 2, 1, 0}},
                      ListCase{"EmptyNameLeavesItsPieceEmpty", {0, -1, 2}, {0, -1, 2, -1, -1, -1, -1, -1, -1}},
                      ListCase{"BlankAfterCommaIsPartOfTheName",
                               {0, 101, 2},
                               {0, -1, 2, -1, -1, -1, -1, -1, -1}},
                      ListCase{"MissingFileLeavesItsPieceEmpty", {0, 1, 2, 3, 42}, {0, 1, 2, 3, -1, -1, -1, -1, -1}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// A second Windows element drops the pictures and title font of the first, even those it does not
// mention, but keeps the numbers. The blue set has to replace the normal pieces, while the active
// and select sets disappear without a successor.
TEST_F(ThemeFileTest, LaterWindowsSectionReplacesAllThreeSetsAndKeepsTheBorders) {
    std::string first = WriteSet("first");
    folder.Write("blue.png", graphic_test::SolidPng(3, 3, kPiece[2]));
    std::string blue = "blue.png,blue.png,blue.png,blue.png,blue.png,blue.png,blue.png,blue.png,blue.png";
    // The second element carries only imgs. Everything checked below therefore shows either what
    // survives from the first element or what was thrown away with it.
    Load("<Theme><Windows " + Borders("20,10,20", "20,10,20") + " clientBorders=\"4,31,4,4\" imgs=\"" + first +
         "\" activeImgs=\"" + first + "\" selectImgs=\"" + first +
         "\" titleFont=\"BigType\"/>"
         "<Windows imgs=\"" + blue + "\"/></Theme>");

    IDirectFBSurface* surface = Surface(300, 200);
    theme->DrawFrame(surface, ETavletClass_PopUp, ETavletStyle_Frame, 0);
    // The new corner piece was loaded at the first element's 20 x 20.
    EXPECT_COLOUR(kPiece[2], Pixel(surface, 19, 19));
    // The first pixel of the bottom right corner piece: 300 - 20 = 280 and 200 - 20 = 180.
    EXPECT_COLOUR(kPiece[2], Pixel(surface, 280, 180));

    // Both looks are drawn on the same surface, so one check for a painted width of 0 covers the
    // two sets together.
    IDirectFBSurface* active = Surface(300, 200);
    theme->DrawActiveFrame(active, ETavletClass_PopUp, ETavletStyle_Frame | ETavletStyle_Focused);
    theme->DrawActiveFrame(active, ETavletClass_PopUp, ETavletStyle_Frame | ETavletStyle_Selected);
    EXPECT_EQ(Painted(active).w, 0) << "the active and select sets were released";

    // The title font went with the first element; titles fall back to the text font.
    int left = 0, top = 0, right = 0, bottom = 0;
    theme->GetClientBorders(ETavletClass_PopUp, ETavletStyle_Frame, &left, &top, &right, &bottom);
    EXPECT_EQ(top, 31);
    IDirectFBFont* title = nullptr;
    IDirectFBFont* text = nullptr;
    ASSERT_EQ(theme->GetDefaultFont(ETavletFontType_PopUpTitle, &title), S_OK);
    ASSERT_EQ(theme->GetDefaultFont(ETavletFontType_Text, &text), S_OK);
    EXPECT_EQ(title, text);
    // title and text are the same object here, but each GetDefaultFont call handed out a
    // reference, so both have to be released.
    title->Release(title);
    text->Release(text);
}

// Covers what is left when a number cannot be read or is not there: the value from an earlier
// element if there was one, otherwise the default.
TEST_F(ThemeFileTest, MalformedAndMissingNumbersKeepEarlierValues) {
    Load("<Theme><Windows clientBorders=\"5,31,6,7\"/><Windows clientBorders=\"9,x,1,1\"/>"
         "<Menus clientBorders=\"8,8\" itemHeight=\"tall\" iconWidth=\"30\"/></Theme>");
    int l = 0, t = 0, r = 0, b = 0;
    theme->GetClientBorders(ETavletClass_PopUp, ETavletStyle_Frame, &l, &t, &r, &b);
    // Reading "9,x,1,1" stops at the x. The 9 replaces the 5, while 31, 6 and 7 stay, although two
    // readable numbers follow the x.
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({9, 31, 6, 7}));
    theme->GetClientBorders(ETavletClass_Menu, ETavletStyle_Frame, &l, &t, &r, &b);
    // The list "8,8" ends after two numbers, and with no earlier Menus element the other two
    // borders remain 0.
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({8, 8, 0, 0}));

    int itemHeight = 0, iconWidth = 0;
    // Starts as a non-null value so that the check for null below proves the call wrote it. The
    // pointer is never used as a surface.
    IDirectFBSurface* check = reinterpret_cast<IDirectFBSurface*>(1);
    ASSERT_EQ(theme->GetMenuItemConfig(&itemHeight, &iconWidth, &check), S_OK);
    // "tall" is no number, so the default height of 20 remains, while the iconWidth next to it is
    // still read.
    EXPECT_EQ(itemHeight, 20);
    EXPECT_EQ(iconWidth, 30);
    EXPECT_EQ(check, nullptr);
}

// Numbers that size surfaces are held to the 1024 x 600 design screen in
// either sign, and the theme says so; everything else of it still loads.
TEST_F(ThemeFileTest, NumbersThatSizeSurfacesAreHeldToTheScreen) {
    folder.Write("check.png", graphic_test::SolidPng(5, 5, kPiece[3]));
    // The rows go from ordinary numbers to exactly the limits, just past them and far outside. 600
    // and 1024 are still allowed and not reported, 1025 is held to 1024, and the last width does
    // not even fit in 32 bits.
    struct {
        const char* itemHeight;
        const char* iconWidth;
        int heldHeight, heldWidth;
        bool reported;
    } cases[] = {
        {"28", "24", 28, 24, false},
        {"600", "1024", 600, 1024, false},
        {"20000", "1025", 600, 1024, true},
        {"-2147483648", "99999999999", -600, 1024, true},
    };
    for (const auto& c : cases) {
        // The message is written while the theme loads, so capturing has to begin before Load. It
        // has to end within the same round, because only one capture of stderr can be open at a
        // time.
        testing::internal::CaptureStderr();
        Load(std::string("<Theme><Menus itemHeight=\"") + c.itemHeight + "\" iconWidth=\"" + c.iconWidth +
             "\" checkImg=\"check.png\"/></Theme>");
        std::string err = testing::internal::GetCapturedStderr();
        // Compares both ways: the message must appear for the held rows and must be absent for the
        // rows within the limits.
        EXPECT_EQ(c.reported, err.find("is held to the screen's 1024 x 600 design units") != std::string::npos)
            << c.itemHeight << ": " << err;
        int itemHeight = 0, iconWidth = 0;
        IDirectFBSurface* check = nullptr;
        ASSERT_EQ(theme->GetMenuItemConfig(&itemHeight, &iconWidth, &check), S_OK);
        EXPECT_EQ(itemHeight, c.heldHeight) << c.itemHeight;
        EXPECT_EQ(iconWidth, c.heldWidth) << c.iconWidth;
        // The check mark is made at the held size, or not at all below zero.
        int w = 0, h = 0;
        // In the row with height -600 there is no check mark, so w and h keep their 0, which is
        // what the two checks after this block expect.
        if (check) {
            check->GetSize(check, &w, &h);
            check->Release(check);
        }
        EXPECT_EQ(w, c.heldHeight > 0 ? c.heldWidth : 0) << c.itemHeight;
        EXPECT_EQ(h, c.heldHeight > 0 ? c.heldHeight : 0) << c.itemHeight;
    }

    // Thumb borders and width: the thumb is made from the held numbers.
    WriteSet("thumb", 3, 4);
    // Both caps are held from 30000 to 600. With a range of 0.0 the middle adds nothing, so the
    // thumb is 600 + 600 = 1200 high, longer than its track of 100, and its width is held to 1024.
    Load("<Theme><Scrolls vbuttonWidth=\"50000\" vbuttonBorders=\"30000,10,30000\""
         " vbuttonImgs=\"thumb_0.png,thumb_1.png,thumb_2.png\"/></Theme>");
    IDirectFBSurface* thumb = nullptr;
    ASSERT_EQ(theme->CreateScrollButtonSurfaces(0, 0.0f, 100, &thumb), S_OK);
    int w = 0, h = 0;
    thumb->GetSize(thumb, &w, &h);
    thumb->Release(thumb);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 1200);
}

// Borders are reported only if the class is a window or menu and the frame bit is set. Other style
// bits do not matter, as the menu row with Frame and Visible shows, and the remaining rows succeed
// with four zeros.
TEST_F(ThemeFileTest, ClientBordersOnlyForFramedWindowsAndMenus) {
    Load("<Theme><Windows clientBorders=\"1,2,3,4\"/><Menus clientBorders=\"5,6,7,8\"/></Theme>");
    struct {
        ETavletClass kind;
        DWORD style;
        std::vector<int> borders;
    } cases[] = {
        {ETavletClass_PopUp, ETavletStyle_Frame, {1, 2, 3, 4}},
        {ETavletClass_PopUp, ETavletStyle_Visible, {0, 0, 0, 0}},
        {ETavletClass_Menu, ETavletStyle_Frame | ETavletStyle_Visible, {5, 6, 7, 8}},
        {ETavletClass_Menu, 0, {0, 0, 0, 0}},
        {ETavletClass_Button, ETavletStyle_Frame, {0, 0, 0, 0}},
        {ETavletClass_ListView, ETavletStyle_Frame, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that the zeros are really written by the call and not simply left
        // over.
        int l = -1, t = -1, r = -1, b = -1;
        EXPECT_EQ(theme->GetClientBorders(c.kind, c.style, &l, &t, &r, &b), S_OK);
        EXPECT_EQ(std::vector<int>({l, t, r, b}), c.borders) << "kind " << c.kind << " style " << c.style;
    }
}

// Unlike Windows, a repeated Scrolls element does not keep the piece borders of the one before.
// The width of 16 does carry over, although the second element does not give it.
TEST_F(ThemeFileTest, ScrollsSectionResetsTheThumbBorders) {
    WriteSet("thumb", 3, 4);
    std::string thumbs = "thumb_0.png,thumb_1.png,thumb_2.png";
    Load("<Theme><Scrolls vbuttonWidth=\"16\" vbuttonBorders=\"10,10,10\" vbuttonImgs=\"" + thumbs +
         "\"/><Scrolls vbuttonImgs=\"" + thumbs + "\"/></Theme>");
    // With the borders back at 0 the caps have no length: the thumb is the
    // stretched middle over the whole track.
    IDirectFBSurface* thumb = nullptr;
    ASSERT_EQ(theme->CreateScrollButtonSurfaces(0, 1.0f, 100, &thumb), S_OK);
    int w = 0, h = 0;
    thumb->GetSize(thumb, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 100);
    // Rows 0 and 99 are the two ends of the thumb. Caps of 10 pixels would show the first and last
    // picture there instead of the middle one.
    EXPECT_COLOUR(kPiece[1], Pixel(thumb, 8, 0));
    EXPECT_COLOUR(kPiece[1], Pixel(thumb, 8, 99));
    thumb->Release(thumb);
    // Nothing to draw at all for a thumb without length.
    EXPECT_EQ(theme->CreateScrollButtonSurfaces(0, 0.0f, 100, &thumb), E_FAIL);
    // thumb still held the released surface from above, so null here means that the failing call
    // cleared the pointer.
    EXPECT_EQ(thumb, nullptr);
}

// The 5 x 5 picture is stretched to the cell of the menu item: its width comes from iconWidth, its
// height from itemHeight.
TEST_F(ThemeFileTest, MenuCheckMarkIsLoadedAtTheItemSize) {
    folder.Write("check.png", graphic_test::SolidPng(5, 5, kPiece[3]));
    Load("<Theme><Menus itemHeight=\"28\" iconWidth=\"24\" checkImg=\"check.png\"/></Theme>");
    int itemHeight = 0, iconWidth = 0;
    IDirectFBSurface* check = nullptr;
    ASSERT_EQ(theme->GetMenuItemConfig(&itemHeight, &iconWidth, &check), S_OK);
    EXPECT_EQ(itemHeight, 28);
    EXPECT_EQ(iconWidth, 24);
    ASSERT_NE(check, nullptr);
    int w = 0, h = 0;
    check->GetSize(check, &w, &h);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(h, 28);
    check->Release(check);
}

// Gives -1 both when the call fails and when it succeeds without a font, since GetDefaultFont can
// return S_OK with a null pointer. The reference is released here, so callers only deal with the
// number.
int FontHeight(ITavletTheme* theme, ETavletFontType type) {
    IDirectFBFont* font = nullptr;
    if (FAILED(theme->GetDefaultFont(type, &font)) || !font) return -1;
    int height = 0;
    font->GetHeight(font, &height);
    font->Release(font);
    return height;
}

// Asks the resource manager directly, past the theme, which gives the tests a height to compare
// the fonts of the theme with.
int BigTypeHeight(IOBXmbResourceManager* resources) {
    IDirectFBFont* font = nullptr;
    if (FAILED(resources->LoadFont("BigType", &font))) return -1;
    int height = 0;
    font->GetHeight(font, &height);
    font->Release(font);
    return height;
}

// Fonts are told apart by their height alone. The empty theme is measured first to learn the
// height of the fallback, and each later Load is compared with that or with BigType.
TEST_F(ThemeFileTest, TextFontComesFromTheRootOrFallsBackToMiddleType) {
    int big = BigTypeHeight(manager);
    int middle = 0;
    Load("<Theme/>");
    middle = FontHeight(theme, ETavletFontType_Text);
    ASSERT_GT(middle, 0);
    // If the two heights were equal, none of the comparisons below could tell which font was
    // chosen.
    ASSERT_NE(middle, big);

    Load("<Theme textFont=\"BigType\"/>");
    EXPECT_EQ(FontHeight(theme, ETavletFontType_Text), big);
    Load("<Theme textFont=\"NotInTheLanguage\"/>");
    EXPECT_EQ(FontHeight(theme, ETavletFontType_Text), middle);
    // A title font does not spread to the text: only PopUpTitle changes, while Text stays at the
    // fallback.
    Load("<Theme><Windows titleFont=\"BigType\"/></Theme>");
    EXPECT_EQ(FontHeight(theme, ETavletFontType_PopUpTitle), big);
    EXPECT_EQ(FontHeight(theme, ETavletFontType_Text), middle);
}

// Derives from ThemeTest directly because the oversized font has to be in the language table
// before the resource manager opens.
class HugeFontTest : public ThemeTest {
protected:
    void SetUp() override {
        // The message about the size comes while OpenAt reads the language table, so it is caught
        // here and kept in report for the test body.
        testing::internal::CaptureStderr();
        OpenAt(1024, 600,
               "<SolvaneLanguage><FontTable>"
               "<Entry id=\"BigType\" font=\"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\" size=\"100000\"/>"
               "</FontTable></SolvaneLanguage>");
        report = testing::internal::GetCapturedStderr();
    }
    std::string report;
};

// A font size from the language table is held to the screen's 600 lines.
TEST_F(HugeFontTest, FontSizeIsHeldToTheScreen) {
    EXPECT_NE(std::string::npos, report.find("Language font \"BigType\": size 100000 is held to the screen's 600"))
        << report;
    int height = BigTypeHeight(manager);
    // The line height of a font differs from its nominal size, so the check is a range around 600
    // and not an exact value.
    EXPECT_GT(height, 500);
    EXPECT_LT(height, 800);
}

TEST_F(ThemeFileTest, UnknownFontTypeIsRefused) {
    Load("<Theme/>");
    IDirectFBFont* font = reinterpret_cast<IDirectFBFont*>(0x10);
    // An unknown type is refused before the output is touched, so the marker 0x10 survives. For a
    // known type without a font the call writes null and returns S_OK instead.
    EXPECT_EQ(theme->GetDefaultFont((ETavletFontType)2, &font), E_INVALIDARG);
    EXPECT_EQ(font, reinterpret_cast<IDirectFBFont*>(0x10));
}

// Checks both forms of GetCustomTheme, as a tree item and as an XML element. Of two sections with
// the same name the first is handed out, whereas for Windows the later element wins.
TEST_F(ThemeFileTest, CustomSectionsAreHandedOutFirstOneFirst) {
    Load("<Theme><ListBoxs itemMargins=\"6,3,6,3\"/><ToolTips font=\"A\"/><ToolTips font=\"B\"/>"
         "<Extra note=\"kept\"/></Theme>");
    ITreeItem* item = nullptr;
    ASSERT_EQ(theme->GetCustomTheme("ToolTips", &item), S_OK);
    CComPtr<INamedValues> values;
    ASSERT_EQ(item->QueryContentInterface(IID_INamedValues, reinterpret_cast<void**>(&values)), S_OK);
    const char* font = nullptr;
    ASSERT_EQ(values->GetString("font", &font), S_OK);
    EXPECT_STREQ(font, "A");
    // The attribute text is compared before this release, as it is only borrowed from the section.
    item->Release();

    IXmlElement* element = nullptr;
    ASSERT_EQ(theme->GetCustomTheme("Extra", &element), S_OK);
    const char* note = nullptr;
    ASSERT_EQ(element->GetAttribute("note", &note), S_OK);
    EXPECT_STREQ(note, "kept");
    element->Release();

    // Both variables still hold released pointers. They are cleared so that the null checks below
    // show that a failed lookup hands nothing out.
    item = nullptr;
    element = nullptr;
    EXPECT_EQ(theme->GetCustomTheme("toolTips", &item), E_FAIL);  // names match exactly
    EXPECT_EQ(theme->GetCustomTheme("MessageBoxes", &element), E_FAIL);
    EXPECT_EQ(item, nullptr);
    EXPECT_EQ(element, nullptr);
}

TEST_F(ThemeFileTest, MissingThemeFileGivesAnEmptyTheme) {
    // Built by hand because Load would write a theme file first. The AddRef gives the theme member
    // a reference of its own.
    theme = new CTavletTheme(manager, "no-such-theme.uix");
    theme->AddRef();
    ITreeItem* item = nullptr;
    IXmlElement* element = nullptr;
    EXPECT_EQ(theme->GetCustomTheme("Windows", &item), E_FAIL);
    EXPECT_EQ(theme->GetCustomTheme("Windows", &element), E_FAIL);
    EXPECT_EQ(theme->CreateBusyAnimeTavlet("Spinner", 0, 0, nullptr, nullptr), E_FAIL);
    IDirectFBSurface* surface = Surface(120, 80);
    // All drawing goes to one surface and the return values are left aside. What counts is that
    // nothing fails badly and not a single pixel is painted.
    for (ETavletClass kind : {ETavletClass_PopUp, ETavletClass_Menu, ETavletClass_Button}) {
        theme->DrawFrame(surface, kind, ETavletStyle_Frame, 0);
        theme->DrawActiveFrame(surface, kind, ETavletStyle_Frame | ETavletStyle_Focused);
    }
    EXPECT_EQ(Painted(surface).w, 0);
    // No document, no fonts: not even the default one is loaded.
    for (ETavletFontType type : {ETavletFontType_PopUpTitle, ETavletFontType_Text}) {
        IDirectFBFont* font = reinterpret_cast<IDirectFBFont*>(0x10);
        EXPECT_EQ(theme->GetDefaultFont(type, &font), S_OK);
        EXPECT_EQ(font, nullptr);
    }
}

TEST_F(ThemeFileTest, ThemeWithoutAnyFontDrawsNoTitleAndDoesNotFail) {
    // A language table without fonts: neither "textFont" nor "MiddleType" loads.
    folder.Write("Language/en_US.xml", "<SolvaneLanguage><StringTable/></SolvaneLanguage>");
    // The table has to be read again before Load, otherwise the fonts of the language opened in
    // SetUp would still be found.
    manager->LoadLanguage();
    std::string set = WriteSet("set");
    Load("<Theme textFont=\"MiddleType\"><Windows clientBorders=\"4,31,4,4\" titleFont=\"TitleType\" imgs=\"" + set +
         "\"/></Theme>");
    for (ETavletFontType type : {ETavletFontType_PopUpTitle, ETavletFontType_Text}) {
        IDirectFBFont* font = reinterpret_cast<IDirectFBFont*>(0x10);
        EXPECT_EQ(theme->GetDefaultFont(type, &font), S_OK);
        EXPECT_EQ(font, nullptr);
    }
    IDirectFBSurface* surface = Surface(300, 100);
    // Text in opaque white would show on the empty surface, so a painted width of 0 proves that no
    // glyph was drawn.
    surface->SetColor(surface, 255, 255, 255, 255);
    EXPECT_EQ(theme->DrawText(surface, ETavletClass_PopUp, ETavletStyle_Frame, 0, nullptr, "Title"), S_OK);
    EXPECT_EQ(Painted(surface).w, 0);
    // The rest of the theme is there all the same.
    EXPECT_EQ(DrawWindow()[4], 4);
}

TEST_F(ThemeFileTest, CloseReleasesEverythingAndMayBeRepeated) {
    std::string set = WriteSet("set");
    Load("<Theme><Windows " + Borders("20,10,20", "20,10,20") + " imgs=\"" + set + "\"/><ListBoxs/></Theme>");
    // Makes sure the centre piece was there before Close. Without this the empty result further
    // down would prove nothing.
    ASSERT_EQ(DrawWindow()[4], 4);
    EXPECT_EQ(theme->Close(), S_OK);
    EXPECT_EQ(theme->Close(), S_OK);
    // The closed theme can still be called: DrawFrame returns S_OK inside DrawWindow but paints
    // none of the nine regions.
    EXPECT_EQ(DrawWindow(), std::vector<int>(9, -1));
    ITreeItem* item = nullptr;
    EXPECT_EQ(theme->GetCustomTheme("ListBoxs", &item), E_FAIL);
    IDirectFBFont* font = reinterpret_cast<IDirectFBFont*>(0x10);
    EXPECT_EQ(theme->GetDefaultFont(ETavletFontType_Text, &font), S_OK);
    EXPECT_EQ(font, nullptr);
}

TEST_F(ThemeFileTest, AnswersOnlyItsOwnInterfaces) {
    Load("<Theme/>");
    void* out = nullptr;
    ASSERT_EQ(theme->QueryInterface(IID_ITavletTheme, &out), S_OK);
    // The cast matters because an interface pointer need not have the same address as the object
    // that implements it.
    EXPECT_EQ(out, static_cast<ITavletTheme*>(theme));
    static_cast<ITavletTheme*>(out)->Release();
    ASSERT_EQ(theme->QueryInterface(IID_IUnknown, &out), S_OK);
    static_cast<IUnknown*>(out)->Release();
    // Clears the pointer released above, so the last check shows that a refused interface leaves
    // null behind.
    out = nullptr;
    EXPECT_EQ(theme->QueryInterface(IID_ITavlet, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
}

}  // namespace
