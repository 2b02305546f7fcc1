// Animated graphic items in a universe on DirectFB's dummy system: the exact
// steps of eased and linear motion and fades, drawing, image loading and the
// bouncing sprite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "graphic_support.h"
#include "ob_graphic_items.h"
#include "ob_graphic_universe.h"

using namespace graphic_test;

namespace {

constexpr uint32_t kRed = 0xFFFF0000;

// Scaling and blending may round each channel by a step or two.
::testing::AssertionResult PixelNear(uint32_t got, uint32_t want) {
    // Visits the four channels at shifts 0, 8, 16 and 24. The casts to int let the difference go
    // negative: against 0x80, both 0x7E and 0x82 pass, while 0x7D fails.
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = (int)((got >> shift) & 0xFF), b = (int)((want >> shift) & 0xFF);
        if (a - b > 2 || b - a > 2)
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << got << ", wanted 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

// Most tests never start the universe, so nothing moves unless the test calls Clock on an item or
// RunCycle on the universe, and every step can be counted. The concrete universe pointer is kept
// beside the interface because RunCycle and GetWindow are called through it.
class ItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(OBCreateGraphicUniverse(&universe), S_OK);
        universe->SetOption("System", "dummy");
        ASSERT_EQ(universe->Open(1024, 600, 0), S_OK);
        universe->GetImpl(reinterpret_cast<void**>(&dfb));
        ASSERT_NE(dfb, nullptr);
        impl = static_cast<COBGraphicUniverse*>(universe);
        // DirectFB interfaces are C structs of function pointers, so the object is passed again as
        // the first argument. This surface is where tests read back what a cycle has drawn.
        impl->GetWindow()->GetSurface(impl->GetWindow(), &screen);
        red = Surface(16, 16, kRed);
    }
    // Surfaces are given back while the universe, and DirectFB with it, is still open. Tests must
    // have removed their items by now.
    void TearDown() override {
        if (red) red->Release(red);
        if (screen) screen->Release(screen);
        universe->Close();
        universe->Release();
    }

    IDirectFBSurface* Surface(int w, int h, uint32_t argb) {
        IDirectFBSurface* s = nullptr;
        // EXPECT and not ASSERT, since ASSERT returns without a value and so cannot stand in a
        // function that returns one. The caller owns the surface and must release it.
        EXPECT_EQ(test_support::CreateSolidSurface(dfb, w, h, argb, &s), DFB_OK);
        return s;
    }

    // An item in the universe; the test keeps one reference.
    template <class Item, class Image>
    Item* Add(Image image, int x, int y, int w, int h, int alpha) {
        // Image is either a surface or a file path, and the matching constructor is picked by its
        // type. Each item gets depth 1.0.
        Item* item = new Item(image, x, y, w, h, 1.0f, alpha);
        item->AddRef();
        EXPECT_EQ(universe->AddObject(item), S_OK);
        return item;
    }
    // Counterpart of Add: takes the item out of the universe, then drops the test's own reference.
    // The pointer must not be used afterwards.
    void Remove(IOBGraphicObject* item) {
        universe->RemoveObject(item);
        item->Release();
    }

    // GetCurrent takes null for values that are not wanted; the order is x, y, width, height,
    // opacity.
    float X(COBStaticGraphicItem* item) {
        float x;
        item->GetCurrent(&x, nullptr, nullptr, nullptr, nullptr);
        return x;
    }
    float Alpha(COBStaticGraphicItem* item) {
        float a;
        item->GetCurrent(nullptr, nullptr, nullptr, nullptr, &a);
        return a;
    }

    IOBGraphicUniverse* universe = nullptr;
    COBGraphicUniverse* impl = nullptr;
    IDirectFB* dfb = nullptr;
    IDirectFBSurface* screen = nullptr;
    IDirectFBSurface* red = nullptr;
};

// ---- eased item -------------------------------------------------------------

TEST_F(ItemsTest, EasedMoveTakesTheExactStepsAndStops) {
    auto* item = Add<COBStaticGraphicItem>(red, 0, 0, 50, 50, 255);
    item->SetDestination(100, 100, 150, 150, 255, 2.0f);
    // Each clock covers 45 % of what is left: 0 to 45, then 45 + 55 * 0.45 = 69.75. The seventh
    // leaves 1.52 to go; the eighth would leave 0.84, and the item lands on 100 instead.
    const float steps[] = {45, 69.75f, 83.36f, 90.85f, 94.97f, 97.23f, 98.48f, 100};
    for (float want : steps) {
        EXPECT_EQ(item->Clock(), S_OK);
        float x, y, w, h;
        item->GetCurrent(&x, &y, &w, &h, nullptr);
        EXPECT_NEAR(x, want, 0.005) << "x";
        EXPECT_NEAR(y, want, 0.005) << "y";
        // Width and height run from 50 to 150, the same distance of 100 as the position, so they
        // are always the position's value plus 50.
        EXPECT_NEAR(w, want + 50, 0.005) << "width";
        EXPECT_NEAR(h, want + 50, 0.005) << "height";
    }
    // Arriving is not yet stopping: the clock that reaches 100 still counts as a change, and only
    // the next one finds nothing left to do. From then on Clock answers S_FALSE.
    EXPECT_TRUE(item->IsChanging());
    EXPECT_EQ(item->Clock(), S_OK);  // at the destination: stops
    EXPECT_FALSE(item->IsChanging());
    EXPECT_EQ(item->Clock(), S_FALSE);
    EXPECT_EQ(item->GetDepth(), 1.0f);  // the destination depth is not animated
    DFBRectangle rc;
    item->GetRect(&rc);
    EXPECT_EQ(rc.x, 100);
    EXPECT_EQ(rc.w, 150);
    Remove(item);
}

TEST_F(ItemsTest, EasedFadesSnapAtTheEnds) {
    auto* item = Add<COBStaticGraphicItem>(red, 0, 0, 16, 16, 0);
    item->SetDestination(0, 0, 16, 16, 255, 1.0f);
    item->Clock();
    // 45 % of 255; the next step adds 45 % of the remaining 140.25, which is 63.1125.
    EXPECT_NEAR(Alpha(item), 114.75, 0.001);
    item->Clock();
    EXPECT_NEAR(Alpha(item), 177.8625, 0.001);
    int clocks = 2;
    // The limit of 50 keeps a fade that never arrives from hanging the test.
    while (Alpha(item) != 255 && clocks < 50) {
        EXPECT_LE(Alpha(item), 253.0f);  // never seen between 253 and 255
        item->Clock();
        ++clocks;
    }
    // After eight clocks 255 * 0.55^8 = 2.13 is left, so the opacity is 252.87 and still shown.
    // The ninth would give 253.83, which is past 253 and becomes 255.
    EXPECT_EQ(clocks, 9);
    EXPECT_EQ(Alpha(item), 255.0f);

    item->SetDestination(0, 0, 16, 16, 0, 1.0f);
    item->Clock();
    // Fading out mirrors fading in: 255 less 45 % is 140.25, the eighth clock gives 2.13, and the
    // ninth would give 1.17, which is below 2 and becomes 0. The count starts at 1 for the clock
    // just made.
    EXPECT_NEAR(Alpha(item), 140.25, 0.001);
    clocks = 1;
    while (Alpha(item) != 0 && clocks < 50) {
        EXPECT_GE(Alpha(item), 2.0f);
        item->Clock();
        ++clocks;
    }
    EXPECT_EQ(clocks, 9);
    item->Clock();
    EXPECT_FALSE(item->IsChanging());
    Remove(item);
}

TEST_F(ItemsTest, SetPositionJumpsAndKeepsTheDestination) {
    auto* item = Add<COBStaticGraphicItem>(red, 0, 0, 16, 16, 255);
    item->SetDestination(100, 0, 16, 16, 255, 1.0f);
    // The destination of 100 and opacity 255 set above stay in force, so the item jumps to 200 and
    // then eases back from there.
    ASSERT_EQ(item->SetPosition(200, 0, 16, 16, 128, TRUE), S_OK);
    EXPECT_EQ(X(item), 200.0f);
    EXPECT_EQ(Alpha(item), 128.0f);
    EXPECT_TRUE(item->IsActive());
    item->Clock();
    EXPECT_NEAR(X(item), 155, 0.001);                  // 45 % of the way back to 100
    EXPECT_NEAR(Alpha(item), 128 + 127 * 0.45, 0.001);

    item->SetAlpha(40, FALSE);  // only the current opacity
    EXPECT_EQ(Alpha(item), 40.0f);
    item->Clock();
    // The destination opacity is still 255, so the step is 45 % of the 215 between 40 and 255,
    // giving 136.75.
    EXPECT_NEAR(Alpha(item), 40 + 215 * 0.45, 0.001);
    item->SetAlpha(40, TRUE);   // and the destination
    // More clocks than needed: x has 30.25 left after the two steps so far and falls under 1 after
    // six more. The opacity already equals its destination and must not drift meanwhile.
    for (int i = 0; i < 20; ++i) item->Clock();
    EXPECT_EQ(Alpha(item), 40.0f);
    EXPECT_EQ(X(item), 100.0f);
    EXPECT_FALSE(item->IsChanging());
    Remove(item);
}

TEST_F(ItemsTest, ItemOutsideAUniverseDoesNotAnimate) {
    auto* item = new COBStaticGraphicItem(red, 0, 0, 16, 16, 1.0f, 255);
    item->AddRef();
    item->SetDestination(100, 0, 16, 16, 255, 1.0f);
    item->SetPosition(10, 0, 16, 16, 255, FALSE);  // no universe to invalidate: harmless
    item->Clock();
    // Had the clock moved it, x would be 10 + 90 * 0.45 = 50.5.
    EXPECT_EQ(X(item), 10.0f);
    item->Release();
}

// ---- linear item ------------------------------------------------------------

TEST_F(ItemsTest, LinearStepsLandOnTheDestination) {
    struct Case {
        int from, to, step;
        std::vector<float> want;
    } cases[] = {
        {0, 35, 10, {10, 20, 30, 35}},
        {100, 0, 10, {0}},                   // step of the wrong sign: at once
        {100, 0, -30, {70, 40, 10, 0}},
        {0, 50, 0, {50}},                    // no step: at once
        {0, 30, 10, {10, 20, 30}},           // reaching exactly
    };
    for (const Case& c : cases) {
        auto* item = Add<COBLinearStaticGraphicItem>(red, c.from, 0, 16, 16, 255);
        item->SetDelta(c.step, 10, 10, 10, 10);
        item->SetDestination(c.to, 0, 16, 16, 255, 1.0f);
        std::vector<float> got;
        // Clock is called until the item reports rest. The last clock only finds it at its
        // destination, so that one is not recorded; otherwise the final position would appear
        // twice. The size limit ends the loop if the item never rests.
        while (item->IsChanging() && got.size() < 20) {
            item->Clock();
            if (item->IsChanging()) got.push_back(X(item));
        }
        EXPECT_EQ(got, c.want) << c.from << " to " << c.to << " by " << c.step;
        Remove(item);
    }
}

// Opacity 254 lies in the range where the eased item would jump to 255, so it tells the two kinds
// of item apart. The fifth delta is the opacity step: 100, 200, then 254 because a full step would
// overshoot.
TEST_F(ItemsTest, LinearFadeIsNotSnapped) {
    auto* item = Add<COBLinearStaticGraphicItem>(red, 0, 0, 16, 16, 0);
    item->SetDelta(10, 10, 10, 10, 100);
    item->SetDestination(0, 0, 16, 16, 254, 1.0f);
    std::vector<float> got;
    for (int i = 0; i < 3; ++i) {
        item->Clock();
        got.push_back(Alpha(item));
    }
    EXPECT_EQ(got, (std::vector<float>{100, 200, 254}));
    Remove(item);
}

// ---- drawing ----------------------------------------------------------------

TEST_F(ItemsTest, UniverseDrawsTheItemWhereItIsAndClearsWhereItWas) {
    auto* item = Add<COBStaticGraphicItem>(red, 10, 10, 20, 20, 255);
    item->SetPosition(10, 10, 20, 20, 255, FALSE);
    // One cycle on the calling thread both clocks the items and draws, so the screen can be read
    // as soon as it returns.
    impl->RunCycle();
    EXPECT_EQ(PixelAt(screen, 15, 15), kRed);
    // The item covers columns 10 to 29, so column 35 must be empty.
    EXPECT_EQ(PixelAt(screen, 35, 15), 0u);

    // The next clock moves it 45 % of the way; old and new rectangles are redrawn.
    item->SetDestination(110, 10, 20, 20, 255, 1.0f);
    impl->RunCycle();
    // 10 + 100 * 0.45 = 55, so the item now covers columns 55 to 74: column 60 is inside, 76 just
    // outside, and 15 belongs to the place it left.
    EXPECT_EQ(X(item), 55.0f);
    EXPECT_EQ(PixelAt(screen, 15, 15), 0u);
    EXPECT_EQ(PixelAt(screen, 60, 15), kRed);
    EXPECT_EQ(PixelAt(screen, 76, 15), 0u);
    Remove(item);
}

TEST_F(ItemsTest, DrawStretchesWithTheItemsOpacity) {
    IDirectFBSurface* target = Surface(64, 64, 0);
    struct Case {
        int alpha;
        uint32_t want;  // premultiplied pixel inside the item
    } cases[] = {{255, kRed}, {0, 0u}, {128, 0x80800000}};
    for (const Case& c : cases) {
        target->Clear(target, 0, 0, 0, 0);
        auto* item = new COBStaticGraphicItem(red, 8, 8, 40, 30, 1.0f, c.alpha);
        item->AddRef();
        // Drawn straight to a surface, without joining a universe; an item made from a surface has
        // its picture from the start.
        EXPECT_EQ(item->Draw(target, nullptr), S_OK);
        EXPECT_TRUE(PixelNear(PixelAt(target, 8, 8), c.want)) << "alpha " << c.alpha;
        EXPECT_TRUE(PixelNear(PixelAt(target, 47, 37), c.want)) << "alpha " << c.alpha;  // stretched to 40 x 30
        // Starting at 8, a size of 40 x 30 ends at column 47 and row 37, so this is the first
        // pixel diagonally past the corner.
        EXPECT_EQ(PixelAt(target, 48, 38), 0u) << "alpha " << c.alpha;
        item->Release();
    }
    target->Release(target);
}

// ---- the universe's kept composition ------------------------------------------

// What the items draw, drawn directly: cleared, then each item in turn.
void DrawDirectly(IDirectFBSurface* target, const std::vector<COBStaticGraphicItem*>& items) {
    // A null clip means the whole surface. Clear respects the clip, so one left over from an
    // earlier drawing would otherwise leave old pixels behind.
    target->SetClip(target, nullptr);
    target->Clear(target, 0, 0, 0, 0);
    const DFBRectangle whole = {0, 0, 1024, 600};
    // The items draw from the bottom up, so the vector must list them in the universe's own
    // drawing order.
    for (COBStaticGraphicItem* item : items) item->Draw(target, &whole);
}

TEST_F(ItemsTest, KeptCompositionShowsTheFrameADirectDrawingGives) {
    // Half-transparent pictures overlapping, at several opacities: the kept
    // composition copied out must be the very pixels of blending them all.
    IDirectFBSurface* pictures[] = {Surface(1024, 600, 0x80402010), Surface(300, 200, 0xC0608000),
                                    Surface(64, 64, 0x40200040)};
    // All three have the same depth, so the order in which they are added decides which lies on
    // top. DrawDirectly relies on this same order.
    std::vector<COBStaticGraphicItem*> items = {
        Add<COBStaticGraphicItem>(pictures[0], 0, 0, 1024, 600, 255),
        Add<COBStaticGraphicItem>(pictures[1], 100, 50, 300, 200, 128),
        Add<COBStaticGraphicItem>(pictures[2], 150, 100, 64, 64, 200),
    };
    // Same size as the screen, so that the two can be compared pixel by pixel.
    IDirectFBSurface* expected = Surface(1024, 600, 0);
    const DFBRectangle whole = {0, 0, 1024, 600};
    // Each step's change, then the whole screen invalidated as well, or
    // only the rectangles the items invalidated themselves.
    struct Step {
        const char* what;
        std::function<void()> change;
        bool whole;
    } steps[] = {
        {"first frame", [] {}, true},
        {"unchanged: composed", [] {}, true},
        {"unchanged: shown as it is", [] {}, true},
        {"top item moved", [&] { items[2]->SetPosition(170, 120, 64, 64, 200, FALSE); }, true},
        {"top item moved again", [&] { items[2]->SetPosition(400, 300, 64, 64, 90, FALSE); }, true},
        {"middle item faded", [&] { items[1]->SetAlpha(40, TRUE); }, true},
        {"all unchanged again", [] {}, true},
        {"bottom item half transparent under the others", [&] { items[0]->SetAlpha(128, TRUE); }, true},
        {"bottom item unchanged again: composed", [] {}, true},
        {"middle item moved over the half-transparent bottom one, its rectangles alone redrawn",
         [&] { items[1]->SetPosition(130, 90, 300, 200, 160, FALSE); }, false},
        {"middle item on its way back, its rectangles alone redrawn", [] {}, false},
        {"top item moved, its rectangles alone redrawn", [&] { items[2]->SetPosition(420, 320, 64, 64, 90, FALSE); },
         false},
        {"bottom item moved under the others", [&] { items[0]->SetPosition(40, 30, 900, 500, 128, FALSE); }, true},
        {"all unchanged once more", [] {}, true},
    };
    // The steps build on each other: each starts from the composition and item positions the one
    // before it left. Inserting, dropping or reordering a row changes what the later rows
    // exercise.
    for (const Step& step : steps) {
        step.change();
        // The step's flag and the rectangle share the name whole. With the flag false, a rectangle
        // the universe misses stays stale on the screen and shows up as differing pixels.
        if (step.whole) universe->InvalidateRect(&whole);
        impl->RunCycle();
        // Must come after the cycle, because the cycle also clocks the items. Drawn earlier, the
        // expected picture would show any item in motion one step behind.
        DrawDirectly(expected, items);
        // No tolerance here: a single pixel off by one in any channel fails the step.
        EXPECT_EQ(test_support::PixelsDiffering(screen, expected), 0) << step.what;
    }
    // The items go first, then the pictures they draw from.
    for (COBStaticGraphicItem* item : items) Remove(item);
    for (IDirectFBSurface* picture : pictures) picture->Release(picture);
    expected->Release(expected);
}

TEST_F(ItemsTest, ItemsAnswerADrawStateThatChangesWithWhatTheyDraw) {
    auto* item = Add<COBStaticGraphicItem>(red, 10, 10, 20, 20, 255);
    // This is a further reference to the item, dropped when the test returns, so the item can
    // outlive the Remove below.
    CComPtr<IOBGraphicDrawState> state;
    ASSERT_EQ(item->QueryInterface(IID_IOBGraphicDrawState, reinterpret_cast<void**>(&state)), S_OK);
    // Only inequality between successive values is tested; the number itself has no meaning here.
    uint64_t last = state->GetDrawState();
    struct Case {
        const char* what;
        std::function<void()> act;
        bool changes;
    } cases[] = {
        {"a destination alone", [&] { item->SetDestination(110, 10, 20, 20, 255, 1.0f); }, false},
        {"a step toward it", [&] { item->Clock(); }, true},
        {"a jump", [&] { item->SetPosition(0, 0, 20, 20, 255, FALSE); }, true},
        {"an opacity", [&] { item->SetAlpha(100, FALSE); }, true},
        {"a rect asked for", [&] { DFBRectangle rc; item->GetRect(&rc); }, false},
    };
    for (const Case& c : cases) {
        c.act();
        const uint64_t now = state->GetDrawState();
        EXPECT_EQ(now != last, c.changes) << c.what;
        // Carried forward so that each row is judged against the state just before it, not against
        // the first one.
        last = now;
    }
    Remove(item);
}

// ---- images from files --------------------------------------------------------

TEST_F(ItemsTest, ItemFromAPathDecodesItsImageAtItsSize) {
    TempDir dir;
    WriteFile(dir.File("blue.png"), SolidPng(4, 4, 0xFF0000FF));
    // The path string is a temporary that dies at the end of this statement, so the item cannot go
    // on using this pointer when it draws later.
    auto* item = Add<COBStaticGraphicItem>(dir.File("blue.png").c_str(), 0, 0, 30, 20, 255);
    IDirectFBSurface* target = Surface(64, 64, 0);
    EXPECT_EQ(item->Draw(target, nullptr), S_OK);
    EXPECT_TRUE(PixelNear(PixelAt(target, 0, 0), 0xFF0000FF));
    EXPECT_TRUE(PixelNear(PixelAt(target, 29, 19), 0xFF0000FF));
    // The 4 x 4 picture is stretched to 30 x 20, so column 29 is its last and column 30 has to
    // stay clear.
    EXPECT_EQ(PixelAt(target, 30, 19), 0u);
    target->Release(target);
    Remove(item);
}

TEST_F(ItemsTest, ItemWithAMissingOrOverlongPathJoinsButDrawsNothing) {
    TempDir dir;
    // The second path is 305 characters long: the slash, 300 letters and the extension.
    const std::string paths[] = {dir.File("missing.png"), "/" + std::string(300, 'a') + ".png"};
    for (const std::string& path : paths) {
        auto* item = new COBStaticGraphicItem(path.c_str(), 0, 0, 30, 20, 1.0f, 255);
        item->AddRef();
        // Called directly and not through AddObject, so that the item's own result can be seen.
        // The picture is loaded on joining, which is why the failure appears here and not in the
        // constructor.
        EXPECT_EQ(item->JoinUniverse(universe), E_FAIL);
        IDirectFBSurface* target = Surface(8, 8, 0);
        EXPECT_EQ(item->Draw(target, nullptr), E_FAIL);
        EXPECT_EQ(PixelAt(target, 1, 1), 0u);
        target->Release(target);
        // The failed join is still paired with a leave before the item is released.
        item->LeaveUniverse();
        item->Release();
    }
}

// ---- bouncing sprite ----------------------------------------------------------

class SpriteTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        // Deliberately not square: with a width of 10 and a height of 8, mixing up the two would
        // show in the size and bounce tests.
        WriteFile(dir.File("sprite.png"), SolidPng(10, 8, kRed));
    }
    // Unlike Add, this makes no AddRef call: Create already hands out a reference, which the test
    // gives up through Remove.
    COBSimpleGraphicObject* Sprite(float x, float y, float vx, float vy, float ax, float ay, int alpha = 255) {
        COBSimpleGraphicObject* sprite = nullptr;
        EXPECT_EQ(COBSimpleGraphicObject::Create(dfb, dir.File("sprite.png").c_str(), x, y, vx, vy, 0, 0, ax, ay, 1.0f,
                                                 alpha, &sprite),
                  S_OK);
        universe->AddObject(sprite);
        return sprite;
    }
    TempDir dir;
};

TEST_F(SpriteTest, MissingImageFailsCleanly) {
    // Starts as a non-null junk value, so the check below proves that Create itself writes null
    // when it fails.
    COBSimpleGraphicObject* sprite = reinterpret_cast<COBSimpleGraphicObject*>(1);
    EXPECT_EQ(COBSimpleGraphicObject::Create(dfb, dir.File("none.png").c_str(), 0, 0, 1, 1, 0, 0, 0, 0, 1.0f, 255,
                                             &sprite),
              E_FAIL);
    EXPECT_EQ(sprite, nullptr);
    // A proper PNG signature followed by text: the file exists and looks like a PNG at first, so
    // the failure has to come from decoding.
    WriteFile(dir.File("broken.png"), "\x89PNG\r\n\x1a\n not a picture");
    EXPECT_EQ(COBSimpleGraphicObject::Create(dfb, dir.File("broken.png").c_str(), 0, 0, 1, 1, 0, 0, 0, 0, 1.0f, 255,
                                             &sprite),
              E_FAIL);
    EXPECT_EQ(sprite, nullptr);
}

TEST_F(SpriteTest, MovesUnderVelocityAndAcceleration) {
    COBSimpleGraphicObject* sprite = Sprite(100, 100, 100, 0, 0, 100);
    DFBRectangle rc;
    sprite->GetRect(&rc);
    EXPECT_EQ(rc.w, 10);  // the image's own size
    EXPECT_EQ(rc.h, 8);
    sprite->Clock();
    float x, y, vx, vy;
    sprite->GetMotion(&x, &y, &vx, &vy);
    // One clock stands for 0.033 seconds: 100 + 100 * 0.033 = 103.3. Down the screen the sprite
    // starts at rest and gains 100 * 0.033 = 3.3 in speed, covering half of acceleration times
    // time squared, about 0.054.
    EXPECT_NEAR(x, 103.3, 1e-4);
    EXPECT_NEAR(y, 100 + 100 * 0.033 * 0.033 / 2, 1e-4);
    EXPECT_NEAR(vx, 100, 1e-4);
    EXPECT_NEAR(vy, 3.3, 1e-4);
    Remove(sprite);

    // With neither velocity nor acceleration the position must stay exactly the same, hence the
    // comparison without tolerance.
    COBSimpleGraphicObject* still = Sprite(5, 6, 0, 0, 0, 0);
    still->Clock();
    still->GetMotion(&x, &y, &vx, &vy);
    EXPECT_EQ(x, 5.0f);
    EXPECT_EQ(y, 6.0f);
    Remove(still);
}

TEST_F(SpriteTest, BouncesOffTheScreenEdges) {
    struct Case {
        float x, y, vx, vy;
        float wantX, wantY, wantVx, wantVy;
    } cases[] = {
        {1013, 300, 100, 0, 1014, 300, -100, 0},  // right edge: 1024 - 10
        {1, 300, -100, 0, 0, 300, 100, 0},        // left edge
        {500, 591, 0, 100, 500, 592, 0, -100},    // bottom edge: 600 - 8
        {500, 1, 0, -100, 500, 0, 0, 100},        // top edge
    };
    for (const Case& c : cases) {
        COBSimpleGraphicObject* sprite = Sprite(c.x, c.y, c.vx, c.vy, 0, 0);
        sprite->Clock();
        float x, y, vx, vy;
        sprite->GetMotion(&x, &y, &vx, &vy);
        EXPECT_EQ(x, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.wantY) << c.x << "," << c.y;
        EXPECT_EQ(vx, c.wantVx) << c.x << "," << c.y;
        EXPECT_EQ(vy, c.wantVy) << c.x << "," << c.y;
        Remove(sprite);
    }
}

TEST_F(SpriteTest, DrawsUnscaledWithItsOpacity) {
    IDirectFBSurface* target = Surface(32, 32, 0xFF000000);
    struct Case {
        int alpha;
        uint32_t want;
    } cases[] = {{255, kRed}, {256, 0xFF000000}, {511, kRed}};  // opacity modulo 256
    for (const Case& c : cases) {
        target->Clear(target, 0, 0, 0, 0xFF);
        // The fractions are cut off, not rounded: 3.7 and 4.2 give column 3 and row 4. The 10 x 8
        // picture then covers columns 3 to 12 and rows 4 to 11.
        COBSimpleGraphicObject* sprite = Sprite(3.7f, 4.2f, 0, 0, 0, 0, c.alpha);
        EXPECT_EQ(sprite->Draw(target, nullptr), S_OK);
        // An opacity of 256 wraps to 0 and leaves the black background, while 511 wraps to 255 and
        // draws fully red.
        EXPECT_EQ(PixelAt(target, 3, 4), c.want) << "alpha " << c.alpha;
        EXPECT_EQ(PixelAt(target, 12, 11), c.want) << "alpha " << c.alpha;
        EXPECT_EQ(PixelAt(target, 13, 11), 0xFF000000u) << "alpha " << c.alpha;
        Remove(sprite);
    }
    target->Release(target);
}

// ---- one thread changes, the render thread clocks and draws -------------------

TEST_F(ItemsTest, ChangesDuringRenderingAreSafeAndTheLastOneWins) {
    auto* eased = Add<COBStaticGraphicItem>(red, 0, 0, 20, 20, 255);
    auto* linear = Add<COBLinearStaticGraphicItem>(red, 0, 0, 20, 20, 255);
    // Here the universe runs its own thread, with a short cycle so that clocks and drawing fall
    // between the calls below as often as possible.
    universe->SetCycleTime(1000);
    universe->Start();
    for (int i = 0; i < 20000; ++i) {
        // Keeps every rectangle on the 1024 x 600 screen: x stays below 900, y below 500, and
        // sizes reach at most 49.
        const int x = (i * 37) % 900, y = (i * 11) % 500;
        eased->SetDestination(x, y, 20 + i % 30, 20, i % 256, 1.0f);
        linear->SetDestination(y, x % 500, 20, 20 + i % 30, 255, 1.0f);
        eased->SetPosition(y, x % 500, 20, 20, 200, i % 2);
        if (i % 5 == 0) linear->SetAlpha(i % 256, FALSE);
    }
    // Set after the loop, so these are the last destinations either item receives and the only
    // ones it may come to rest at.
    eased->SetDestination(300, 200, 40, 40, 255, 1.0f);
    linear->SetDestination(600, 100, 30, 30, 255, 1.0f);
    // Both come to rest at the last destination while the thread runs.
    for (int i = 0; i < 10000 && (eased->IsChanging() || linear->IsChanging()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Stopping the thread first means the rectangles and flags below are read with no more clocks
    // under way. If the wait above ran out, these checks are what reports it.
    universe->Stop();
    DFBRectangle a, b;
    eased->GetRect(&a);
    linear->GetRect(&b);
    EXPECT_EQ(a.x, 300);
    EXPECT_EQ(a.y, 200);
    EXPECT_EQ(a.w, 40);
    EXPECT_EQ(b.x, 600);
    EXPECT_EQ(b.h, 30);
    EXPECT_FALSE(eased->IsChanging());
    EXPECT_FALSE(linear->IsChanging());
    Remove(eased);
    Remove(linear);
}

}  // namespace
