// Drawing with the theme, checked pixel by pixel at the design screen and at
// 800 x 480 (design units scaled): nine-grid frames, button looks, active
// frames, highlights, window titles and scroll-bar thumbs.
#include <cstdlib>
#include <ostream>
#include <string>

#include "theme_test_support.h"

using namespace theme_test;

namespace {

// Expected pixel sizes of the design borders used below at each screen.
struct DrawCase {
    // The screen that the fixture opens; the numbers after it are what the design borders come to
    // at that size.
    struct {
        int width, height;
    } screen;
    // Each border is scaled on its own and cut to whole pixels: 24 design units on a screen 480
    // high are 24 / 1.25 = 19.2, so 19.
    int top, bottom;          // vborders 20, 10, 24
    // Indexed by grid row from the top, since each row of the grid has its own left and right
    // widths.
    int left[3], right[3];    // hborders 20,10,20 / 8,10,12 / 30,10,5
    int button;               // 8 both ways (buttons, highlights)
    int buttonV;
    int caps;                 // thumb caps of 6, vertical
};

// The first screen is the design size, so its numbers equal the design units. The second divides
// by 1.28 across and 1.25 down and drops the fraction: the left border 30 gives 23.4, so 23, and a
// cap of 6 gives 4.8, so 4.
const DrawCase kCases[] = {
    {{1024, 600}, 20, 24, {20, 8, 30}, {20, 12, 5}, 8, 8, 6},
    {{800, 480}, 16, 19, {15, 6, 23}, {15, 9, 3}, 6, 6, 4},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DrawCase; failures then name the screen instead of dumping the bytes of the struct.
void PrintTo(const DrawCase& c, std::ostream* os) { *os << c.screen.width << " x " << c.screen.height; }

// The result becomes part of the test's name, where GoogleTest accepts only letters, digits and
// underscores, hence "800x480" without the spaces of PrintTo. Two cases with the same size would
// give duplicate names.
std::string PrintCase(const ::testing::TestParamInfo<DrawCase>& info) {
    return std::to_string(info.param.screen.width) + "x" + std::to_string(info.param.screen.height);
}

// Every TEST_P below runs once for each entry of kCases, and the expected borders come from
// GetParam(), so a new screen needs only a new row there.
class ThemeDrawTest : public ThemeTest, public ::testing::WithParamInterface<DrawCase> {
protected:
    void SetUp() override { OpenAt(GetParam().screen.width, GetParam().screen.height); }

    // A nine-piece list whose pieces all have one colour.
    std::string Solid(const std::string& name, uint32_t colour) {
        // One picture serves all nine places of the list. The file is named after the set, so sets
        // of different colours in one test need different names.
        folder.Write(name + ".png", graphic_test::SolidPng(4, 4, colour));
        std::string list;
        for (int i = 0; i < 9; i++) list += (i ? "," : "") + name + ".png";
        return list;
    }

    // Takes the heights of the top, middle and bottom rows, then the left, middle and right widths
    // of each row in turn. The values go into the XML unescaped.
    static std::string Nine(const char* v, const char* h1, const char* h2, const char* h3) {
        return std::string("vborders=\"") + v + "\" hborders1=\"" + h1 + "\" hborders2=\"" + h2 +
               "\" hborders3=\"" + h3 + "\"";
    }

    // The borders behind the fields button and buttonV: 8 units are 8 pixels at the design size,
    // and 6 both ways at 800 x 480 (6.25 and 6.4 cut down).
    static std::string Eights() { return Nine("8,10,8", "8,10,8", "8,10,8", "8,10,8"); }

    // Index of the nine-grid region that holds (x, y) of a w x h frame.
    int Region(int x, int y, int w, int h) const {
        const DrawCase& c = GetParam();
        // The row has to be known first, because it selects the column borders. In a 300 x 200
        // frame at 800 x 480, y = 190 is past 200 - 19 = 181, so it is row 2; there x = 20 is left
        // of 23 and the region is 6. In row 1 the left border is only 6 wide, and the same x falls
        // in region 4.
        int row = y < c.top ? 0 : (y >= h - c.bottom ? 2 : 1);
        int col = x < c.left[row] ? 0 : (x >= w - c.right[row] ? 2 : 1);
        return row * 3 + col;
    }

    // Counts the pixels of the surface that differ from the expected region colour.
    int MismatchedPixels(IDirectFBSurface* surface, int w, int h, std::string* first) {
        // Goes on after a mismatch, so the count tells a one-pixel border slip from a frame that
        // is wrong altogether.
        int wrong = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint32_t expected = kPiece[Region(x, y, w, h)];
                uint32_t got = Pixel(surface, x, y);
                if (graphic_test::Near(expected, got)) continue;
                // The old value of the counter is tested, so only the first mismatch is recorded,
                // in order from the top row down. The string is left as it was when all pixels
                // match.
                if (!wrong++) *first = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
            }
        return wrong;
    }
};

TEST_P(ThemeDrawTest, WindowFrameIsANineGridOfScaledPieces) {
    std::string set = WriteSet("w");
    // The three rows have different side borders, so a frame that used one row's widths for
    // another would show wrong pixels near the sides.
    Load("<Theme><Windows " + Nine("20,10,24", "20,10,20", "8,10,12", "30,10,5") + " imgs=\"" + set +
         "\"/></Theme>");
    IDirectFBSurface* surface = Surface(300, 200);
    ASSERT_EQ(theme->DrawFrame(surface, ETavletClass_PopUp, ETavletStyle_Frame, 0), S_OK);
    std::string first;
    EXPECT_EQ(MismatchedPixels(surface, 300, 200, &first), 0) << "first wrong pixel at " << first;
}

TEST_P(ThemeDrawTest, MenuFrameUsesTheMenuSetAndGeometry) {
    std::string set = WriteSet("m");
    // The Windows section is a decoy with other borders and a single other colour: a menu drawn
    // with the window's pieces or geometry fails the comparison.
    Load("<Theme><Windows " + Nine("1,1,1", "1,1,1", "1,1,1", "1,1,1") + " imgs=\"" + Solid("other", 0xFF123456) +
         "\"/><Menus " + Nine("20,10,24", "20,10,20", "8,10,12", "30,10,5") + " imgs=\"" + set + "\"/></Theme>");
    IDirectFBSurface* surface = Surface(160, 120);
    theme->DrawFrame(surface, ETavletClass_Menu, ETavletStyle_Frame, 0);
    std::string first;
    EXPECT_EQ(MismatchedPixels(surface, 160, 120, &first), 0) << "first wrong pixel at " << first;
}

TEST_P(ThemeDrawTest, FrameLeavesOtherKindsAlone) {
    Load("<Theme><Windows imgs=\"" + Solid("w", kPiece[0]) + "\"/><Buttons imgs=\"" + Solid("b", kPiece[1]) +
         "\"/></Theme>");
    // All six kinds draw on the same surface, as each must leave it blank; one that paints
    // anything makes the painted width non-zero.
    IDirectFBSurface* surface = Surface(60, 40);
    for (ETavletClass kind : {ETavletClass_Static, ETavletClass_Scroll, ETavletClass_Edit, ETavletClass_ListBox,
                              ETavletClass_ListView, ETavletClass_Anime})
        theme->DrawFrame(surface, kind, ETavletStyle_Frame, 0);
    EXPECT_EQ(Painted(surface).w, 0);
}

struct LookCase {
    DWORD state;
    int look;  // 0 normal, 1 hover, 2 pressed
};

TEST_P(ThemeDrawTest, ButtonStateChoosesTheLook) {
    const uint32_t looks[3] = {0xFF204060, 0xFF60A040, 0xFFC03020};
    Load("<Theme><Buttons " + Eights() + " imgs=\"" + Solid("normal", looks[0]) + "\" hoverImgs=\"" +
         Solid("hover", looks[1]) + "\" downImgs=\"" + Solid("down", looks[2]) + "\"/></Theme>");
    // Pressed wins over everything, hover comes next, and a check mark alone gives the pressed
    // look. A checked button under the pointer therefore shows the hover look until it is pressed.
    const LookCase cases[] = {
        {0, 0},
        {ETavletState_Hovered, 1},
        {ETavletState_Pressed, 2},
        {ETavletState_Pressed | ETavletState_Hovered, 2},
        {ETButtonState_Checked, 2},
        {ETButtonState_Checked | ETavletState_Hovered, 1},
        {ETButtonState_Checked | ETavletState_Pressed, 2},
        {2, 2},  // any non-zero check state counts
    };
    for (const LookCase& c : cases) {
        // A new surface for each state, so that a colour left by the previous case cannot satisfy
        // the check.
        IDirectFBSurface* surface = Surface(113, 34);
        theme->DrawFrame(surface, ETavletClass_Button, ETavletStyle_Frame, c.state);
        // First pixel, centre and last pixel of the 113 x 34 button, which lie in a corner piece,
        // the middle piece and the opposite corner piece.
        for (auto point : {std::make_pair(0, 0), std::make_pair(56, 17), std::make_pair(112, 33)})
            EXPECT_COLOUR(looks[c.look], Pixel(surface, point.first, point.second))
                << "state " << c.state << " at " << point.first << ", " << point.second;
    }
}

TEST_P(ThemeDrawTest, ButtonWithoutTheOtherLooksStaysNormal) {
    const uint32_t normal = 0xFF204060;
    Load("<Theme><Buttons " + Eights() + " imgs=\"" + Solid("normal", normal) + "\"/></Theme>");
    // With only the normal pieces in the theme, each state has to fall back to them instead of
    // drawing nothing.
    for (DWORD state : {0u, 4u, 8u, 1u, 5u, 9u}) {
        IDirectFBSurface* surface = Surface(40, 30);
        theme->DrawFrame(surface, ETavletClass_Button, ETavletStyle_Frame, state);
        EXPECT_COLOUR(normal, Pixel(surface, 20, 15)) << "state " << state;
    }
}

TEST_P(ThemeDrawTest, ButtonWithoutNormalPiecesDrawsNoFrame) {
    Load("<Theme><Buttons " + Eights() + " hoverImgs=\"" + Solid("hover", kPiece[1]) + "\" downImgs=\"" +
         Solid("down", kPiece[2]) + "\"/></Theme>");
    IDirectFBSurface* surface = Surface(40, 30);
    // The normal pieces decide whether there is a frame at all: hover and pressed pieces are not
    // used without them, even in a state that would choose them.
    for (DWORD state : {0u, 4u, 8u, 1u})
        theme->DrawFrame(surface, ETavletClass_Button, ETavletStyle_Frame, state);
    EXPECT_EQ(Painted(surface).w, 0);
}

TEST_P(ThemeDrawTest, ButtonPiecesMeetAtTheScaledBorders) {
    std::string set = WriteSet("b");
    Load("<Theme><Buttons " + Eights() + " imgs=\"" + set + "\"/></Theme>");
    IDirectFBSurface* surface = Surface(100, 40);
    theme->DrawFrame(surface, ETavletClass_Button, ETavletStyle_Frame, 0);
    int b = GetParam().button, v = GetParam().buttonV;
    // The points sit on both sides of each border. At 800 x 480 column 5 is the last of the left
    // pieces and column 6 the first of the middle ones; the right pieces start at 100 - 6 = 94 and
    // the bottom ones at 40 - 6 = 34.
    EXPECT_COLOUR(kPiece[0], Pixel(surface, b - 1, v - 1));
    EXPECT_COLOUR(kPiece[1], Pixel(surface, b, v - 1));
    EXPECT_COLOUR(kPiece[2], Pixel(surface, 100 - b, v - 1));
    EXPECT_COLOUR(kPiece[3], Pixel(surface, b - 1, v));
    EXPECT_COLOUR(kPiece[4], Pixel(surface, b, v));
    EXPECT_COLOUR(kPiece[8], Pixel(surface, 100 - b, 40 - v));
    EXPECT_COLOUR(kPiece[7], Pixel(surface, 100 - b - 1, 40 - v));
}

TEST_P(ThemeDrawTest, SingleImageButtonIsStretchedOverTheWholeButton) {
    folder.Write("face.png", graphic_test::SolidPng(7, 5, 0xFF336699));
    folder.Write("hover.png", graphic_test::SolidPng(3, 3, 0xFF993366));
    // The borders are given but must not matter here: a single picture of 7 x 5 covers the full 90
    // x 30 and is not cut into nine.
    Load("<Theme><Buttons " + Eights() + " img=\"face.png\" hoverImg=\"hover.png\"/></Theme>");
    IDirectFBSurface* surface = Surface(90, 30);
    theme->DrawFrame(surface, ETavletClass_Button, ETavletStyle_Frame, 0);
    DFBRectangle painted = Painted(surface);
    EXPECT_EQ(painted.w, 90);
    EXPECT_EQ(painted.h, 30);
    EXPECT_COLOUR(0xFF336699u, Pixel(surface, 89, 29));
    theme->DrawFrame(surface, ETavletClass_Button, ETavletStyle_Frame, ETavletState_Hovered);
    EXPECT_COLOUR(0xFF993366u, Pixel(surface, 0, 0));
    EXPECT_COLOUR(0xFF993366u, Pixel(surface, 45, 15));
}

TEST_P(ThemeDrawTest, ActiveFrameShowsFocusBeforeSelection) {
    const uint32_t active = 0xFF00A0FF, select = 0xFFA0FF00;
    Load("<Theme><Windows " + Eights() + " activeImgs=\"" + Solid("active", active) + "\" selectImgs=\"" +
         Solid("select", select) + "\"/></Theme>");
    // An expected colour of 0 means that the surface stays blank, as for a window without the
    // frame bit or for a button.
    struct {
        ETavletClass kind;
        DWORD style;
        uint32_t expected;
    } cases[] = {
        {ETavletClass_PopUp, ETavletStyle_Frame | ETavletStyle_Focused, active},
        {ETavletClass_PopUp, ETavletStyle_Frame | ETavletStyle_Focused | ETavletStyle_Selected, active},
        {ETavletClass_PopUp, ETavletStyle_Frame | ETavletStyle_Selected, select},
        {ETavletClass_PopUp, ETavletStyle_Frame, 0},
        {ETavletClass_PopUp, ETavletStyle_Focused, 0},  // no frame bit
        {ETavletClass_Button, ETavletStyle_Frame | ETavletStyle_Focused, 0},
    };
    for (const auto& c : cases) {
        IDirectFBSurface* surface = Surface(80, 50);
        theme->DrawActiveFrame(surface, c.kind, c.style);
        EXPECT_COLOUR(c.expected, Pixel(surface, 40, 25)) << "kind " << c.kind << " style " << c.style;
    }

    // Without focused pieces a focused and selected window shows the select set.
    Load("<Theme><Windows " + Eights() + " selectImgs=\"" + Solid("select", select) + "\"/></Theme>");
    IDirectFBSurface* surface = Surface(80, 50);
    theme->DrawActiveFrame(surface, ETavletClass_PopUp,
                           ETavletStyle_Frame | ETavletStyle_Focused | ETavletStyle_Selected);
    EXPECT_COLOUR(select, Pixel(surface, 40, 25));
}

TEST_P(ThemeDrawTest, HighlightsFillWithTheirColourWithoutPieces) {
    // The text gives red, green, blue, alpha, while a pixel reads alpha first: "#10203040" becomes
    // 0x40102030. There is no SelectionFrames section, so the selection uses its default colour.
    Load("<Theme><HotFrames color=\"#10203040\"/></Theme>");
    IDirectFBSurface* surface = Surface(100, 60);
    theme->DrawSelectionFrame(surface, 10, 5, 30, 20);
    theme->DrawHotFrame(surface, 50, 30, 30, 20);
    EXPECT_COLOUR(0xFF404000u, Pixel(surface, 10, 5));  // default 64, 64, 0, 255
    // The last pixel inside the rectangle: 10 + 30 - 1 = 39 and 5 + 20 - 1 = 24. Column 40,
    // checked next, is the first outside it.
    EXPECT_COLOUR(0xFF404000u, Pixel(surface, 39, 24));
    EXPECT_COLOUR(0u, Pixel(surface, 40, 5));
    EXPECT_COLOUR(0x40102030u, Pixel(surface, 50, 30));
    EXPECT_EQ(Painted(surface).x, 10);
    EXPECT_EQ(Painted(surface).y, 5);

    Load("<Theme/>");
    IDirectFBSurface* plain = Surface(20, 20);
    theme->DrawHotFrame(plain, 0, 0, 20, 20);
    EXPECT_COLOUR(0xFF301000u, Pixel(plain, 10, 10));  // default 48, 16, 0, 255
}

TEST_P(ThemeDrawTest, HighlightPiecesAreDrawnAsANineGridAtTheRow) {
    std::string set = WriteSet("sel");
    // A colour is given as well, to show that the pieces take its place when both are present.
    Load("<Theme><SelectionFrames " + Eights() + " imgs=\"" + set + "\" color=\"#FFFFFFFF\"/></Theme>");
    IDirectFBSurface* surface = Surface(120, 80);
    theme->DrawSelectionFrame(surface, 10, 20, 100, 40);
    int b = GetParam().button, v = GetParam().buttonV;
    EXPECT_COLOUR(kPiece[0], Pixel(surface, 10, 20));
    EXPECT_COLOUR(kPiece[4], Pixel(surface, 10 + b, 20 + v));
    EXPECT_COLOUR(kPiece[8], Pixel(surface, 109, 59));
    // The painted bounds must equal the rectangle passed in, so the pieces neither spill over the
    // row nor leave its edges bare.
    DFBRectangle painted = Painted(surface);
    EXPECT_EQ(painted.x, 10);
    EXPECT_EQ(painted.y, 20);
    EXPECT_EQ(painted.w, 100);
    EXPECT_EQ(painted.h, 40);
}

struct TitleCase {
    const char* align;  // the "titleAlign" values of one or two Windows sections
    const char* second;
    // May be negative, which moves the title to the left.
    int offsetX;        // design units
    char expected;      // 'l', 'r' or 'c'
};

TEST_P(ThemeDrawTest, TitleIsPlacedByAlignmentBordersAndOffset) {
    const TitleCase cases[] = {
        {"center", nullptr, 10, 'c'}, {"left", nullptr, 10, 'l'}, {"right", nullptr, -10, 'r'},
        {"left", "right", 10, 'l'},  // both bits: left wins
        {"left", "center", 0, 'l'},
    };
    const int width = 400, height = 120;
    for (const TitleCase& c : cases) {
        std::string xml = "<Theme><Windows clientBorders=\"4,31,4,4\" titleFont=\"MiddleType\" titleOffset=\"" +
                          std::to_string(c.offsetX) + ",20\" titleAlign=\"" + c.align + "\"/>";
        // Alignments of repeated Windows sections add up instead of replacing each other, which is
        // how a title comes to have two at once.
        if (c.second) xml += "<Windows titleAlign=\"" + std::string(c.second) + "\" titleFont=\"MiddleType\"/>";
        Load(xml + "</Theme>");
        IDirectFBSurface* surface = Surface(width, height);
        surface->SetColor(surface, 255, 255, 255, 255);
        ASSERT_EQ(theme->DrawText(surface, ETavletClass_PopUp, ETavletStyle_Frame, 0, nullptr, "Recovery"), S_OK);
        DFBRectangle text = Painted(surface);
        ASSERT_GT(text.w, 0) << c.align;

        // y = sy(31 / 2) - FH / 2 + sy(20), glyphs below the top of the line.
        const DrawCase& s = GetParam();
        IDirectFBFont* font = nullptr;
        ASSERT_EQ(theme->GetDefaultFont(ETavletFontType_PopUpTitle, &font), S_OK);
        int fontHeight = 0;
        font->GetHeight(font, &fontHeight);
        font->Release(font);
        // Each term is cut to whole pixels before the sum. With a top border of 31, the design
        // screen gives 15 - FH / 2 + 20 and 800 x 480 gives 12 - FH / 2 + 16, where FH is the font
        // height.
        int y = (int)(15 / (600.0 / s.screen.height)) - fontHeight / 2 + (int)(20 / (600.0 / s.screen.height));
        // Only the line's extent is known, not where the ink of the letters starts in it, so the
        // text is held between the top and bottom of the line.
        EXPECT_GE(text.y, y) << c.align;
        EXPECT_LE(text.y + text.h, y + fontHeight + 1) << c.align;
        // At 800 x 480 the margin of 5 is 3 pixels and an offset of 10 is 7, so a left title
        // starts near 10. For the right title the offset of -10 becomes -7, as the cast cuts
        // towards zero, and the text ends near 400 - 3 - 7 = 390.
        int sx5 = (int)(5 / (1024.0 / s.screen.width)), offset = (int)(c.offsetX / (1024.0 / s.screen.width));
        switch (c.expected) {
        case 'l':
            EXPECT_NEAR(text.x, sx5 + offset, 3) << c.align;
            break;
        case 'r':
            EXPECT_NEAR(text.x + text.w, width - sx5 + offset, 3) << c.align;
            break;
        default:
            EXPECT_NEAR(text.x + text.w / 2.0, width / 2 + offset, 3) << c.align;
        }
    }
}

TEST_P(ThemeDrawTest, TitleOnlyForNamedFramedWindows) {
    Load("<Theme><Windows clientBorders=\"4,31,4,4\" titleFont=\"MiddleType\"/></Theme>");
    IDirectFBSurface* surface = Surface(300, 80);
    surface->SetColor(surface, 255, 255, 255, 255);
    // Each call lacks one condition: the frame bit, the window kind, a non-empty title, a title at
    // all. They share one surface, which must still be blank at the end.
    theme->DrawText(surface, ETavletClass_PopUp, ETavletStyle_Visible, 0, nullptr, "Title");
    theme->DrawText(surface, ETavletClass_Static, ETavletStyle_Frame, 0, nullptr, "Title");
    theme->DrawText(surface, ETavletClass_PopUp, ETavletStyle_Frame, 0, nullptr, "");
    theme->DrawText(surface, ETavletClass_PopUp, ETavletStyle_Frame, 0, nullptr, nullptr);
    EXPECT_EQ(Painted(surface).w, 0);
}

TEST_P(ThemeDrawTest, ThumbSpansItsFullnessOfTheTrack) {
    std::string thumbs = WriteSet("v", 3, 4);
    Load("<Theme><Scrolls vbuttonWidth=\"16\" vbuttonBorders=\"6,10,6\" vbuttonImgs=\"" + thumbs +
         "\" hbuttonHeight=\"16\" hbuttonBorders=\"6,10,6\" hbuttonImgs=\"" + thumbs + "\"/></Theme>");
    const DrawCase& s = GetParam();
    // Both end caps together, the shortest length a thumb can have.
    int caps = s.caps * 2;
    int across = (int)(16 / (1024.0 / s.screen.width));
    struct {
        float fullness;
        int length;
        // Fullness shares out only the track beyond the caps. For 0.5 of 200 the design screen
        // gives (200 - 12) * 0.5 + 12 = 106, and 800 x 480 gives (200 - 8) * 0.5 + 8 = 104.
        int expected;
    } lengths[] = {{0.0f, 200, caps}, {1.0f, 200, 200}, {0.5f, 200, (int)((200 - caps) * 0.5 + caps)}};
    for (const auto& c : lengths) {
        IDirectFBSurface* thumb = nullptr;
        ASSERT_EQ(theme->CreateScrollButtonSurfaces(0, c.fullness, c.length, &thumb), S_OK);
        int w = 0, h = 0;
        thumb->GetSize(thumb, &w, &h);
        EXPECT_EQ(w, across);
        EXPECT_EQ(h, c.expected) << "fullness " << c.fullness;
        EXPECT_COLOUR(kPiece[0], Pixel(thumb, across / 2, s.caps - 1));
        EXPECT_COLOUR(kPiece[2], Pixel(thumb, across / 2, h - s.caps));
        // At fullness 0 the caps touch and there is no middle piece; the row after the first cap
        // already belongs to the second.
        if (h > caps) {
            EXPECT_COLOUR(kPiece[1], Pixel(thumb, across / 2, s.caps));
        }
        thumb->Release(thumb);
    }

    IDirectFBSurface* horizontal = nullptr;
    ASSERT_EQ(theme->CreateScrollButtonSurfaces(ETavletScrollStyle_Horizontal, 1.0f, 150, &horizontal), S_OK);
    int w = 0, h = 0;
    horizontal->GetSize(horizontal, &w, &h);
    EXPECT_EQ(w, 150);
    EXPECT_EQ(h, (int)(16 / (600.0 / s.screen.height)));
    // Caps of a horizontal thumb scale with the width, not the height: 6 / 1.28 = 4.7, so 4 at 800
    // x 480.
    int capsX = (int)(6 / (1024.0 / s.screen.width));
    EXPECT_COLOUR(kPiece[0], Pixel(horizontal, capsX - 1, h / 2));
    EXPECT_COLOUR(kPiece[1], Pixel(horizontal, capsX, h / 2));
    EXPECT_COLOUR(kPiece[2], Pixel(horizontal, 150 - capsX, h / 2));
    horizontal->Release(horizontal);
}

TEST_P(ThemeDrawTest, ThumbWithoutMiddlePieceKeepsTheCapLength) {
    folder.Write("cap.png", graphic_test::SolidPng(4, 4, kPiece[0]));
    // The empty name between the commas leaves the middle piece out while the last cap keeps its
    // place in the list.
    Load("<Theme><Scrolls vbuttonWidth=\"16\" vbuttonBorders=\"6,10,6\" vbuttonImgs=\"cap.png,,cap.png\"/></Theme>");
    for (float fullness : {0.0f, 0.5f, 1.0f}) {
        IDirectFBSurface* thumb = nullptr;
        ASSERT_EQ(theme->CreateScrollButtonSurfaces(0, fullness, 300, &thumb), S_OK);
        int w = 0, h = 0;
        thumb->GetSize(thumb, &w, &h);
        // With nothing to stretch between the caps, the fullness has no effect: 12 pixels at the
        // design size and 8 at 800 x 480, whatever the track.
        EXPECT_EQ(h, GetParam().caps * 2);
        thumb->Release(thumb);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ThemeDrawTest, ::testing::ValuesIn(kCases), PrintCase);

}  // namespace
