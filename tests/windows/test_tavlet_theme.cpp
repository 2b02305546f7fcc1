// The Windows theme over recording surfaces: what it loads and at which
// sizes, which frame set it draws, where titles and shadows go, the
// scroll thumbs and the shared busy animations. The theme file is read by
// the real XML parser service from a private folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "theme_recording_win.h"

// Theme files give sizes in design units, which equal pixels at 1024 by 600. Widths scale with
// SCREEN_WIDTH and heights with SCREEN_HEIGHT, each on its own: at 2048 by 1200 a 3 by 6 image is
// asked at 6 by 12. Tests that need another screen set these before Load.
int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

using test_support::CRecordingAnime;
using test_support::CRecordingFont;
using test_support::CRecordingSurface;
using test_support::ThemeTest;

// Joins numbered names with commas, none before the first: "n" gives "n0.png,n1.png" and so on to
// "n8.png". The number is the piece's place in the nine-part grid, counted row by row from the top
// left.
std::string NineList(const std::string& prefix, int count = 9) {
    std::string list;
    for (int i = 0; i < count; i++) list += (i ? "," : "") + prefix + std::to_string(i) + ".png";
    return list;
}

TEST_F(ThemeTest, KeysOfASectionAreReadInTableOrderSoSizesComeFirst) {
    SCREEN_WIDTH = 2048;
    SCREEN_HEIGHT = 1200;
    Touch({"w0.png", "w1.png", "a0.png"});
    // Images before their sizes in the file.
    Load("<Theme><Windows activeImgs=\"a0.png\" imgs=\"w0.png,w1.png\" hborders1=\"3,4,5\" vborders=\"6,7,8\" "
         "clientBorders=\"1,2,3,4\"/></Theme>");
    theme->DrawFrame(Surface(100, 80), ETavletClass_PopUp, 0, 0);
    theme->DrawActiveFrame(Surface(100, 80), ETavletClass_PopUp, ETavletStyle_Frame | ETavletStyle_Focused);
    // Both images of the first list take the top row's height, 6 doubled to 12, and their own
    // column's width: 3 becomes 6 and 4 becomes 8. The focused set shares these borders, so a0 is
    // asked like w0. Had the lists been handled in file order, the sizes would not have been known
    // yet.
    EXPECT_EQ(universe->loads, (std::vector<std::string>{"w0.png 6x12", "w1.png 8x12", "a0.png 6x12"}));
    int l = 0, t = 0, r = 0, b = 0;
    // The borders come back in design units, 1 to 4 as written, although the screen is twice the
    // base size. Without the frame style, as in the second call, they are all 0.
    theme->GetClientBorders(ETavletClass_PopUp, ETavletStyle_Frame, &l, &t, &r, &b);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({1, 2, 3, 4}));
    theme->GetClientBorders(ETavletClass_PopUp, 0, &l, &t, &r, &b);
    EXPECT_EQ(std::vector<int>({l, t, r, b}), std::vector<int>({0, 0, 0, 0}));
}

TEST_F(ThemeTest, ImagesAreAskedAtTheirScaledSizes) {
    SCREEN_WIDTH = 2048;
    SCREEN_HEIGHT = 1200;
    // The three empty names at the start of the menu list keep their places, so m3 is piece 3 and
    // takes its width from hborders2 and its height from the second vborders entry: 1 by 5,
    // doubled to 2 by 10. The down look has both a list and a single image, and only the list is
    // used.
    Load("<Theme>"
         "<Menus hborders2=\"1,2,3\" vborders=\"4,5,6\" imgs=\",,,m3,m4,m5\" checkImg=\"c\" itemHeight=\"10\" "
         "iconWidth=\"11\"/>"
         "<Scrolls vbuttonWidth=\"7\" vbuttonBorders=\"1,2,3\" vbuttonImgs=\"v0,v1,v2\" hbuttonHeight=\"5\" "
         "hbuttonBorders=\"4,5,6\" hbuttonImgs=\"h0,h1,h2\"/>"
         "<Buttons hborders1=\"9,9,9\" vborders=\"9,9,9\" img=\"b\" hoverImg=\"bh\" downImgs=\"d0\" downImg=\"x\"/>"
         "<SelectionFrames vborders=\"2,2,2\" hborders1=\"3,3,3\" imgs=\"s0,s1\"/>"
         "</Theme>");
    // Each set as it is first used, in the order of the file.
    theme->DrawFrame(Surface(50, 50), ETavletClass_Menu, 0, 0);
    // The check image arrives with a reference that the caller has to release.
    SMenuItemConfig config = {};
    theme->GetMenuItemConfig(&config);
    if (config.pCheckImage) config.pCheckImage->Release();
    // Style bit 0x10000 asks for the horizontal thumb and its absence for the vertical one, so the
    // v pictures are decoded before the h pictures.
    for (DWORD style : {0x0, 0x10000}) {
        IOBGraphicSurface* thumb = nullptr;
        theme->CreateScrollButtonSurfaces(style, 0.5f, 100, &thumb);
        if (thumb) surfaces.push_back(thumb);
    }
    // A hovered button needs the normal set as well, which is why b is decoded ahead of bh. Both
    // are single images and are asked at 0 by 0, whatever the borders say, while d0 comes from a
    // list and gets 9 by 9 doubled.
    theme->DrawFrame(Surface(50, 50), ETavletClass_Button, 0, ETavletState_Hovered);
    theme->DrawFrame(Surface(50, 50), ETavletClass_Button, 0, ETavletState_Pressed);
    theme->DrawSelectionFrame(Surface(50, 50), 0, 0, 20, 20);
    std::vector<std::string> pictures;
    // The recorder also notes each surface the theme creates, as "new" and its size. The two
    // thumbs are such surfaces and are left out here, so that only pictures are compared.
    for (const std::string& load : universe->loads)
        if (load.compare(0, 4, "new ") != 0) pictures.push_back(load);
    EXPECT_EQ(pictures,
              (std::vector<std::string>{"m3 2x10", "m4 4x10", "m5 6x10", "c 22x20", "v0 14x2", "v1 14x4", "v2 14x6",
                                        "h0 8x10", "h1 10x10", "h2 12x10", "b 0x0", "bh 0x0", "d0 18x18", "s0 6x4",
                                        "s1 6x4"}));
}

TEST_F(ThemeTest, MenusWithoutItemSizesAskTheCheckMarkAtItsOwnSize) {
    Load("<Theme><Menus checkImg=\"c\" separatorColor=\"#10 20 30\" separatorHeight=\"3\" "
         "separatorMargins=\"1,2,3,4\"/></Theme>");
    SMenuItemConfig config = {};
    ASSERT_EQ(theme->GetMenuItemConfig(&config), S_OK);
    // A size of 0 by 0 stands for no request. It follows from the absent iconWidth and itemHeight,
    // which also come back as 0 below.
    EXPECT_EQ(universe->loads, std::vector<std::string>{"c 0x0"});
    EXPECT_EQ(config.nItemHeight, 0);
    EXPECT_EQ(config.nIconWidth, 0);
    ASSERT_NE(config.pCheckImage, nullptr);
    EXPECT_EQ(CRecordingSurface::NameOf(config.pCheckImage), "c");
    config.pCheckImage->Release();
    EXPECT_EQ(config.nSeparatorHeight, 3);
    // Three colour fields give an opaque separator.
    EXPECT_EQ(std::vector<int>(config.clrSeparator, config.clrSeparator + 4), std::vector<int>({16, 32, 48, 255}));
    EXPECT_EQ(std::vector<int>(config.rgnSeparatorMargins, config.rgnSeparatorMargins + 4),
              std::vector<int>({1, 2, 3, 4}));
}

TEST_F(ThemeTest, AnotherScrollsSectionStartsFromZeroBorders) {
    // The second section names neither width nor borders. The width of 8 stays in force, as the 8
    // in "w0 8x0" shows, while the borders fall back to 0. With no ends to subtract, the thumb is
    // 0.5 of 100, or 50 long.
    Load("<Theme><Scrolls vbuttonWidth=\"8\" vbuttonBorders=\"4,4,4\" vbuttonImgs=\"v0,v1,v2\"/>"
         "<Scrolls vbuttonImgs=\"w0,w1,w2\"/></Theme>");
    IOBGraphicSurface* thumb = nullptr;
    // Ends 0 long: the thumb is the stretched middle alone.
    ASSERT_EQ(theme->CreateScrollButtonSurfaces(0, 0.5f, 100, &thumb), S_OK);
    surfaces.push_back(thumb);
    EXPECT_EQ(CRecordingSurface::NameOf(thumb), "new 8x50");
    // The first section's pictures, replaced before any use, are never decoded.
    EXPECT_EQ(universe->loads, (std::vector<std::string>{"w0 8x0", "w1 8x0", "w2 8x0", "new 8x50"}));
}

TEST_F(ThemeTest, FontsNameAndSectionsOfTheRoot) {
    Load("<Theme name=\"Liberation Serif\" textFont=\"Unknown\"><Windows titleFont=\"TitleType\"/>"
         "<MainMenu><Item id=\"a\"/><Item id=\"b\"/></MainMenu></Theme>");
    const char* name = nullptr;
    // The name comes from the root's name attribute and not from textFont, which only decides the
    // font that is asked for.
    ASSERT_EQ(theme->GetTextFontName(&name), S_OK);
    EXPECT_STREQ(name, "Liberation Serif");
    // The text font is not found under its given name, so MiddleType is asked next. The title font
    // follows when the Windows section is read.
    EXPECT_EQ(fonts->asked, (std::vector<std::string>{"Unknown", "MiddleType", "TitleType"}));
    IOBGraphicFont* font = nullptr;
    ASSERT_EQ(theme->GetDefaultFont(ETavletFontType_Text, &font), S_OK);
    EXPECT_EQ(static_cast<CRecordingFont*>(font)->height, 20);
    font->Release();
    EXPECT_EQ(theme->GetDefaultFont((ETavletFontType)2, &font), E_INVALIDARG);

    // Sections are found by path.
    IXmlElement* item = nullptr;
    // Paths count from 1, as in XPath, so Item[2] is the second entry, "b". The caller owns the
    // returned element, and its attribute text is compared before the element is released.
    ASSERT_EQ(theme->GetCustomTheme("MainMenu/Item[2]", &item), S_OK);
    const char* id = nullptr;
    item->GetAttribute("id", &id);
    EXPECT_STREQ(id, "b");
    item->Release();
    // The same lookup also serves callers that want an ITreeItem, here for a section with
    // children. A section the file lacks gives E_FAIL.
    ITreeItem* tree = nullptr;
    EXPECT_EQ(theme->GetCustomTheme("MainMenu", &tree), S_OK);
    if (tree) tree->Release();
    EXPECT_EQ(theme->GetCustomTheme("ToolTips", &tree), E_FAIL);
}

TEST_F(ThemeTest, WithoutAFileTheThemeHasNothing) {
    // The theme is built directly because there is no file for Load to write. The AddRef takes the
    // reference that the test holds on it.
    theme = new CTavletTheme(host, folder.File("absent.uix").c_str());
    theme->AddRef();
    // The pointer starts as a marker that is not null, so the check shows that GetDefaultFont
    // clears it. The marker is only compared and never followed.
    IOBGraphicFont* font = reinterpret_cast<IOBGraphicFont*>(1);
    theme->GetDefaultFont(ETavletFontType_Text, &font);
    EXPECT_EQ(font, nullptr);
    const char* name = nullptr;
    theme->GetTextFontName(&name);
    // The name is an empty string and not null, so a caller can read it without a check.
    EXPECT_STREQ(name, "");
    IXmlElement* element = nullptr;
    EXPECT_EQ(theme->GetCustomTheme("Windows", &element), E_FAIL);
    EXPECT_EQ(theme->CreateBusyAnimeTavlet("Wait", 0, 0, nullptr, nullptr), E_FAIL);
    EXPECT_TRUE(universe->loads.empty());
}

// Which window or button set DrawFrame and DrawActiveFrame draw.
struct FrameCase {
    const char* sets;  // the sets the theme has: n normal, a focused, s selected (windows); n h d (buttons)
    // With 1, DrawFrame keeps to the normal set and DrawActiveFrame adds the focused or selected
    // one over the children. With 0, DrawFrame draws that set itself and DrawActiveFrame draws
    // nothing.
    int overChildren;
    // Also decides which section gets the image lists: Windows for a pop-up, Buttons otherwise.
    ETavletClass kind;
    // Windows choose their set by style and buttons by state, so the cases leave the other value
    // at 0.
    DWORD style;
    DWORD state;
    const char* frame;   // first piece DrawFrame draws, "" for nothing
    const char* active;  // first piece DrawActiveFrame draws, "" for nothing
};

class FrameChoiceTest : public ThemeTest, public ::testing::WithParamInterface<FrameCase> {};

// Builds a theme with just the sets named in the case, then asks both drawing calls which set they
// picked. Every image name starts with its set's letter, so one letter of the first drawn piece is
// enough to tell.
TEST_P(FrameChoiceTest, StyleStateAndSettingChooseTheSet) {
    const FrameCase& c = GetParam();
    std::string sets = c.sets;
    auto has = [&](char set) { return sets.find(set) != std::string::npos; };
    std::string xml = "<Theme><Windows activeFrameOverChildren=\"" + std::to_string(c.overChildren) + "\"";
    if (c.kind == ETavletClass_PopUp) {
        if (has('n')) xml += " imgs=\"" + NineList("n") + "\"";
        if (has('a')) xml += " activeImgs=\"" + NineList("a") + "\"";
        if (has('s')) xml += " selectImgs=\"" + NineList("s") + "\"";
        xml += "/>";
    } else {
        // The Windows element is closed without images, and the button lists go into a section of
        // their own.
        xml += "/><Buttons";
        if (has('n')) xml += " imgs=\"" + NineList("n") + "\"";
        if (has('h')) xml += " hoverImgs=\"" + NineList("h") + "\"";
        if (has('d')) xml += " downImgs=\"" + NineList("d") + "\"";
        xml += "/>";
    }
    Load(xml + "</Theme>");

    // For an entry such as "blit n0.png at 0,0" this takes the character after the first space,
    // "n". A surface on which nothing was drawn gives an empty string, which matches the "" of the
    // cases.
    auto first = [](CRecordingSurface* surface) {
        std::vector<std::string> drawn = Drawn(surface);
        if (drawn.empty()) return std::string();
        std::string entry = drawn[0];
        return entry.substr(entry.find(' ') + 1, 1);
    };
    CRecordingSurface* frame = Surface(100, 80);
    ASSERT_EQ(theme->DrawFrame(frame, c.kind, c.style, c.state), S_OK);
    EXPECT_EQ(first(frame), c.frame);
    // A second surface keeps the pieces of the two calls apart, since only the first entry of each
    // log is looked at.
    CRecordingSurface* active = Surface(100, 80);
    ASSERT_EQ(theme->DrawActiveFrame(active, c.kind, c.style), S_OK);
    EXPECT_EQ(first(active), c.active);
}

// Both constants include the frame style, because a focused window without it gets the normal set
// and no highlight.
constexpr DWORD kFocused = ETavletStyle_Frame | ETavletStyle_Focused;
constexpr DWORD kSelected = ETavletStyle_Frame | ETavletStyle_Selected;

// For windows, focus is tried before selection, and with the setting at 0 a missing focused set
// lets the selected one through. For buttons, pressed goes before hovered: with both bits and no
// down set the hover set is drawn. State 0x2 alone gives the down set too, while 0x1 alone changes
// nothing. Without a normal set even a hovered button draws nothing.
INSTANTIATE_TEST_SUITE_P(
    Sets, FrameChoiceTest,
    ::testing::Values(
        FrameCase{"nas", 1, ETavletClass_PopUp, kFocused, 0, "n", "a"},
        FrameCase{"nas", 0, ETavletClass_PopUp, kFocused, 0, "a", ""},
        FrameCase{"nas", 0, ETavletClass_PopUp, kSelected, 0, "s", ""},
        FrameCase{"ns", 0, ETavletClass_PopUp, kFocused | ETavletStyle_Selected, 0, "s", ""},
        // Focused without a focused set: the selected one is not tried over the children.
        FrameCase{"ns", 1, ETavletClass_PopUp, kFocused | ETavletStyle_Selected, 0, "n", ""},
        FrameCase{"nas", 1, ETavletClass_PopUp, ETavletStyle_Focused, 0, "n", ""},
        FrameCase{"nas", 1, ETavletClass_PopUp, kSelected, 0, "n", "s"},
        FrameCase{"nhd", 1, ETavletClass_Button, 0, ETavletState_Hovered | 0x1, "h", ""},
        FrameCase{"nhd", 1, ETavletClass_Button, 0, 0x2, "d", ""},
        FrameCase{"nh", 1, ETavletClass_Button, 0, 0x1, "n", ""},
        FrameCase{"nhd", 1, ETavletClass_Button, 0, ETavletState_Pressed | ETavletState_Hovered, "d", ""},
        FrameCase{"nh", 1, ETavletClass_Button, 0, ETavletState_Pressed | ETavletState_Hovered, "h", ""},
        FrameCase{"nhd", 1, ETavletClass_Button, 0, 0, "n", ""},
        FrameCase{"hd", 1, ETavletClass_Button, 0, ETavletState_Hovered, "", ""}));

TEST_F(ThemeTest, NineGridPiecesAndASingleButtonImage) {
    // Each row has its own column widths. On a surface 100 wide the top middle piece gets 100 - 5
    // - 6 = 89, the centre 100 - 7 - 8 = 85 and the bottom one 100 - 9 - 10 = 81. The rows are 10
    // and 20 high at the ends, which leaves 80 - 30 = 50 between them.
    Load("<Theme><Windows vborders=\"10,10,20\" hborders1=\"5,5,6\" hborders2=\"7,7,8\" hborders3=\"9,9,10\" "
         "imgs=\"" + NineList("n") + "\"/><Buttons img=\"b\"/></Theme>");
    CRecordingSurface* window = Surface(100, 80);
    theme->DrawFrame(window, ETavletClass_PopUp, 0, 0);
    // Flags and colour are set before the first piece, as they apply to the drawing that follows.
    EXPECT_EQ(window->log[0], "blit-flags 1");
    EXPECT_EQ(window->log[1], "colour 170,170,170,255");
    // The four corners are copied at their own size, while the edges and the centre are stretched
    // to fill the gap. The middle entry of each border list has no part in these positions.
    EXPECT_EQ(Drawn(window),
              (std::vector<std::string>{"blit n0.png at 0,0", "stretch n1.png into 5,0,89,10", "blit n2.png at 94,0",
                                        "stretch n3.png into 0,10,7,50", "stretch n4.png into 7,10,85,50",
                                        "stretch n5.png into 92,10,8,50", "blit n6.png at 0,60",
                                        "stretch n7.png into 9,60,81,20", "blit n8.png at 90,60"}));
    CRecordingSurface* button = Surface(60, 20);
    // A button with a single image has no grid, so that image is stretched over the whole surface.
    theme->DrawFrame(button, ETavletClass_Button, 0, 0);
    EXPECT_EQ(Drawn(button), std::vector<std::string>{"stretch b into 0,0,60,20"});
}

TEST_F(ThemeTest, PicturesAreDecodedWhenTheirSetIsFirstDrawnAndOnce) {
    Load("<Theme><Windows imgs=\"w0,w1\" selectImgs=\"s0\"/><Buttons imgs=\"b0\" hoverImgs=\"h0\"/>"
         "<HotFrames imgs=\"t0\"/></Theme>");
    // Loading the theme only notes the names; the first draw of a set decodes it.
    EXPECT_TRUE(universe->loads.empty());
    theme->DrawFrame(Surface(40, 40), ETavletClass_PopUp, 0, 0);
    // The second draw finds the set already decoded and adds nothing to the list.
    theme->DrawFrame(Surface(40, 40), ETavletClass_PopUp, 0, 0);
    EXPECT_EQ(universe->loads, (std::vector<std::string>{"w0 0x0", "w1 0x0"}));
    // A look that is not drawn is not decoded either.
    theme->DrawFrame(Surface(40, 20), ETavletClass_Button, 0, 0);
    EXPECT_EQ(universe->loads, (std::vector<std::string>{"w0 0x0", "w1 0x0", "b0 0x0"}));
    theme->DrawFrame(Surface(40, 20), ETavletClass_Button, 0, ETavletState_Hovered);
    theme->DrawHotFrame(Surface(40, 20), 0, 0, 10, 10);
    EXPECT_EQ(universe->loads, (std::vector<std::string>{"w0 0x0", "w1 0x0", "b0 0x0", "h0 0x0", "t0 0x0"}));
    // Closed, the theme decodes nothing more.
    theme->Close();
    // This style would call for s0, which has not been decoded so far. The count staying at 5
    // therefore shows the effect of Close, not of an earlier decode.
    theme->DrawActiveFrame(Surface(40, 40), ETavletClass_PopUp, ETavletStyle_Frame | ETavletStyle_Selected);
    EXPECT_EQ(universe->loads.size(), 5u);
}

TEST_F(ThemeTest, HighlightWithoutImagesFillsInItsColour) {
    // Six hex digits give an opaque colour, so FF8000 becomes 255,128,0,255. With eight, the last
    // pair is the alpha, here 4. The rectangle goes to the fill call unchanged.
    Load("<Theme><SelectionFrames color=\"#FF8000\"/><HotFrames color=\"#01020304\"/></Theme>");
    CRecordingSurface* surface = Surface(50, 50);
    theme->DrawSelectionFrame(surface, 1, 2, 30, 10);
    theme->DrawHotFrame(surface, 3, 4, 5, 6);
    EXPECT_EQ(surface->log, (std::vector<std::string>{"draw-flags 1", "colour 255,128,0,255", "fill 1,2,30,10",
                                                      "draw-flags 1", "colour 1,2,3,4", "fill 3,4,5,6"}));
}

struct TitleCase {
    // Only the width varies, so the vertical positions of all cases come from the same screen
    // height.
    int screenWidth;
    const char* windows;  // attributes of the Windows section
    std::vector<std::string> drawn;
};

class TitleTest : public ThemeTest, public ::testing::WithParamInterface<TitleCase> {};

// The title is centred at 400 / 2 = 200 unless titleAlign says otherwise. Right alignment ends 5
// units from the edge: 395 plus an offset of 3 is 398, and on a doubled screen the margin is 10,
// giving 390. The value is case sensitive, so "Left" stays centred. The shadow lies at the title's
// position plus its own offset, 2,2 by default: 201,13 becomes 203,15.
TEST_P(TitleTest, AnchorAlignmentAndShadow) {
    SCREEN_WIDTH = GetParam().screenWidth;
    Load(std::string("<Theme><Windows titleFont=\"TitleType\" clientBorders=\"0,40,0,0\" ") + GetParam().windows +
         "/></Theme>");
    CRecordingSurface* surface = Surface(400, 100);
    const BYTE white[4] = {255, 255, 255, 200};
    // No font is passed, since a framed window takes its title font from the theme.
    ASSERT_EQ(theme->DrawText(surface, ETavletClass_PopUp, ETavletStyle_Frame, 0, white, nullptr, "Title"), S_OK);
    std::vector<std::string> drawn;
    // Only text and colour entries matter here. The expected lists show that the colour is set on
    // the surface just when a shadow is drawn, because the shadow's colour has to be replaced by
    // the caller's before the title.
    for (const std::string& entry : surface->log)
        if (entry.compare(0, 5, "text ") == 0 || entry.compare(0, 7, "colour ") == 0) drawn.push_back(entry);
    EXPECT_EQ(drawn, GetParam().drawn);
}

// Base line: 40 / 2 design units less half of the font's 16 pixels.
INSTANTIATE_TEST_SUITE_P(
    Titles, TitleTest,
    ::testing::Values(
        TitleCase{1024, "", {"text Title -1,200,12,5"}},
        TitleCase{1024, "titleAlign=\"right\" titleOffset=\"3,4\"", {"text Title -1,398,16,6"}},
        TitleCase{2048, "titleAlign=\"right\"", {"text Title -1,390,12,6"}},
        TitleCase{1024, "titleAlign=\"Left\"", {"text Title -1,200,12,5"}},
        TitleCase{1024, "titleAlign=\"left\"", {"text Title -1,5,12,4"}},
        // The shadow first, in its colour, then the title in the caller's.
        TitleCase{1024, "titleDropShadow=\"1\" titleOffset=\"1,1\"",
                  {"colour 0,0,0,255", "text Title -1,203,15,5", "colour 255,255,255,200", "text Title -1,201,13,5"}},
        TitleCase{1024, "titleDropShadow=\"1\" titleDropShadowOffset=\"-1,3\" titleShowDropShadowColor=\"#102030\"",
                  {"colour 16,32,48,255", "text Title -1,199,15,5", "colour 255,255,255,200",
                   "text Title -1,200,12,5"}},
        // Without the shadow its offset is not read and nothing is drawn under the title.
        TitleCase{1024, "titleDropShadow=\"0\" titleDropShadowOffset=\"9,9\"", {"text Title -1,200,12,5"}}));

TEST_F(ThemeTest, TitleNeedsAFramedWindowAndAFont) {
    Load("<Theme><Windows/></Theme>");
    CRecordingSurface* surface = Surface(100, 40);
    const BYTE colour[4] = {1, 2, 3, 4};
    // No title font: the text font does not stand in.
    theme->DrawText(surface, ETavletClass_PopUp, ETavletStyle_Frame, 0, colour, nullptr, "Title");
    IOBGraphicFont* font = nullptr;
    theme->GetDefaultFont(ETavletFontType_Text, &font);
    // From here on a font is passed, so its absence cannot be the reason that nothing is drawn.
    // The first call lacks the frame style, the second is not a window.
    theme->DrawText(surface, ETavletClass_PopUp, 0, 0, colour, font, "Title");
    theme->DrawText(surface, ETavletClass_Button, ETavletStyle_Frame, 0, colour, font, "Title");
    font->Release();
    for (const std::string& entry : surface->log) EXPECT_NE(entry.compare(0, 5, "text "), 0) << entry;
}

struct ThumbCase {
    DWORD style;
    // The share of the room between the two ends that the middle fills, from 0 for none to 1 for
    // all of it.
    float fullness;
    const char* middle;  // the middle piece's name, "missing" for none
    // The last entry is the thumb's own surface, created after its three pictures have been
    // decoded.
    std::vector<std::string> loads;
    std::vector<std::string> drawn;
};

class ThumbTest : public ThemeTest, public ::testing::WithParamInterface<ThumbCase> {};

// The thumb is as long as its two ends plus fullness times the room left between them.
// Horizontally the ends take 5 + 7 = 12 of the 112, so a fullness of 0.5 gives 12 + 50 = 62.
// Vertically they take 3 + 4 = 7, and a full thumb has a middle of 105. If the middle picture is
// missing, the thumb shrinks to its ends, whatever the fullness.
TEST_P(ThumbTest, EndsAtTheirSizeAndTheMiddleStretched) {
    const ThumbCase& c = GetParam();
    // Both directions are described in every case, so a picture decoded for the wrong one would
    // appear in the list.
    Load(std::string("<Theme><Scrolls hbuttonHeight=\"12\" hbuttonBorders=\"5,1,7\" hbuttonImgs=\"l,") + c.middle +
         ",r\" vbuttonWidth=\"9\" vbuttonBorders=\"3,1,4\" vbuttonImgs=\"t," + c.middle + ",b\"/></Theme>");
    universe->loads.clear();
    IOBGraphicSurface* thumb = nullptr;
    ASSERT_EQ(theme->CreateScrollButtonSurfaces(c.style, c.fullness, 112, &thumb), S_OK);
    surfaces.push_back(thumb);
    EXPECT_EQ(universe->loads, c.loads);
    // The decoded pictures are not counted here; the thumb is the one surface the theme created.
    ASSERT_EQ(universe->made.size(), 1u);
    // The new surface is cleared to fully transparent before any piece is copied onto it.
    std::vector<std::string> expected = {"clear 0,0,0,0", "blit-flags 0"};
    expected.insert(expected.end(), c.drawn.begin(), c.drawn.end());
    EXPECT_EQ(universe->made[0]->log, expected);
}

// The direction's pieces are decoded with its first thumb, the other
// direction's not at all.
INSTANTIATE_TEST_SUITE_P(
    Thumbs, ThumbTest,
    ::testing::Values(
        ThumbCase{0x10000, 0.0f, "m", {"l 5x12", "m 1x12", "r 7x12", "new 12x12"}, {"blit l at 0,0", "blit r at 5,0"}},
        ThumbCase{0x10000, 1.0f, "m", {"l 5x12", "m 1x12", "r 7x12", "new 112x12"},
                  {"blit l at 0,0", "stretch m into 5,0,100,12", "blit r at 105,0"}},
        ThumbCase{0x10000, 0.5f, "m", {"l 5x12", "m 1x12", "r 7x12", "new 62x12"},
                  {"blit l at 0,0", "stretch m into 5,0,50,12", "blit r at 55,0"}},
        ThumbCase{0x10000, 1.0f, "missing", {"l 5x12", "missing 1x12", "r 7x12", "new 12x12"},
                  {"blit l at 0,0", "blit r at 5,0"}},
        ThumbCase{0, 0.0f, "m", {"t 9x3", "m 9x1", "b 9x4", "new 9x7"}, {"blit t at 0,0", "blit b at 0,3"}},
        ThumbCase{0, 1.0f, "m", {"t 9x3", "m 9x1", "b 9x4", "new 9x112"},
                  {"blit t at 0,0", "stretch m into 0,3,9,105", "blit b at 0,108"}},
        ThumbCase{0, 0.5f, "missing", {"t 9x3", "missing 9x1", "b 9x4", "new 9x7"},
                  {"blit t at 0,0", "blit b at 0,3"}}));

TEST_F(ThemeTest, BusyFramesAreLoadedOnceAndShared) {
    SCREEN_WIDTH = 2048;
    SCREEN_HEIGHT = 1200;
    Load("<Theme><BusyAnimes><Wait size=\"30,20\" frames=\"f0,missing,f2\" interval=\"100\"/>"
         "<Other frames=\"g\" interval=\"soon\"/></BusyAnimes></Theme>");
    ITavletAnime* first = nullptr;
    ASSERT_EQ(theme->CreateBusyAnimeTavlet("Wait", 10, 20, nullptr, &first), S_OK);
    // The out pointer may be null; the animation is still created and reaches the factory.
    ASSERT_EQ(theme->CreateBusyAnimeTavlet("Wait", 30, 40, nullptr, nullptr), S_OK);
    ASSERT_EQ(theme->CreateBusyAnimeTavlet("Other", 0, 0, nullptr, nullptr), S_OK);
    // Names are matched by case, so "wait" finds no animation and the factory is not called.
    EXPECT_EQ(theme->CreateBusyAnimeTavlet("wait", 0, 0, nullptr, nullptr), E_FAIL);
    first->Release();

    // Wait was created twice, yet its frames are listed once. They are asked in pixels, 30 by 20
    // doubled, while the factory below gets the size in design units. A name that could not be
    // loaded is not tried again for the second animation.
    EXPECT_EQ(universe->loads, (std::vector<std::string>{"f0 60x40", "missing 60x40", "f2 60x40", "g 0x0"}));
    EXPECT_EQ(factory->calls,
              (std::vector<std::string>{"class 4 style 0x40 \"\" 10,20 30x20 depth 0.0 parent none id 0 cb none",
                                        "class 4 style 0x40 \"\" 30,40 30x20 depth 0.0 parent none id 0 cb none",
                                        "class 4 style 0x40 \"\" 0,0 0x0 depth 0.0 parent none id 0 cb none"}));
    ASSERT_EQ(factory->made.size(), 3u);
    CRecordingAnime* a = factory->made[0];
    CRecordingAnime* b = factory->made[1];
    // The missing picture leaves no gap: three names give two frames, and f2 moves up to index 1.
    // The vectors hold pointers, so their equality means the same surfaces and not just equal
    // pictures.
    ASSERT_EQ(a->frames.size(), 2u);
    EXPECT_EQ(a->frames, b->frames);
    EXPECT_EQ(CRecordingSurface::NameOf(a->frames[1]), "f2");
    EXPECT_EQ(a->interval, 100);
    // An interval that is no number is 0.
    EXPECT_EQ(factory->made[2]->interval, 0);
}

TEST_F(ThemeTest, IncludedSectionsTakeImagesFromTheMainFileAndAnimationsFromTheirOwn) {
    CreateDirectoryA(folder.File("parts").c_str(), nullptr);
    // Both pictures exist beside the main file and in the subfolder, so the path asked for is
    // decided by the rule and not by which file happens to be there.
    Touch({"w0.png", "parts\\w0.png", "f.png", "parts\\f.png"});
    Write("parts\\windows.xml", "<Windows imgs=\"w0.png\"/>");
    Write("parts\\busy.xml", "<BusyAnimes><Wait frames=\"f.png\"/></BusyAnimes>");
    Load("<Theme><Include href=\"parts/windows.xml\"/><Include href=\"parts/busy.xml\"/></Theme>");
    theme->DrawFrame(Surface(10, 10), ETavletClass_PopUp, 0, 0);
    // The window image is asked without the subfolder although windows.xml lies in it. The
    // animation frame below gets "parts/" in front, the folder of the file that names it.
    ASSERT_EQ(universe->loads, std::vector<std::string>{"w0.png 0x0"});
    ASSERT_EQ(theme->CreateBusyAnimeTavlet("Wait", 0, 0, nullptr, nullptr), S_OK);
    EXPECT_EQ(universe->loads.back(), "parts/f.png 0x0");
}

TEST_F(ThemeTest, CloseReleasesEverythingAndASecondCloseDoesNothing) {
    Load("<Theme><Windows imgs=\"w\"/><BusyAnimes><Wait frames=\"f\"/></BusyAnimes></Theme>");
    ASSERT_EQ(theme->CreateBusyAnimeTavlet("Wait", 0, 0, nullptr, nullptr), S_OK);
    IOBGraphicSurface* frame = factory->made[0]->frames.at(0);
    // The extra reference keeps the surface alive through Close, so that its count can still be
    // read afterwards.
    frame->AddRef();  // beside the cache's
    EXPECT_EQ(theme->Close(), S_OK);
    // A result of 0 means the test held the last reference. The surface is gone after this line
    // and must not be used again.
    EXPECT_EQ(frame->Release(), 0u);
    EXPECT_EQ(theme->Close(), S_OK);
    // The sections are given up with the pictures, so a lookup after Close fails as it does for a
    // theme without a file.
    IXmlElement* element = nullptr;
    EXPECT_EQ(theme->GetCustomTheme("Windows", &element), E_FAIL);
}

}  // namespace
