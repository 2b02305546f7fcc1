// Source-over drawing of premultiplied pictures: pixel for pixel what
// DirectFB's StretchBlit gives in the same state, over partly transparent
// targets, at every opacity the items fade through, clipped and offset.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "dfb_surface.h"
#include "ob_blend.h"
#include "ob_graphic_universe.h"
#include "ob_image_load.h"

using test_support::PixelsDiffering;

namespace {

// Random pixels, mostly premultiplied (no channel above alpha), with some
// stray channels above it, and runs of transparent and opaque pixels.
void FillRandom(IDirectFBSurface* surface, uint32_t seed) {
    int w = 0, h = 0;
    surface->GetSize(surface, &w, &h);
    void* data = nullptr;
    int pitch = 0;
    // A failed ASSERT in this void helper returns from the helper only. The calling test goes on,
    // with the failure recorded.
    ASSERT_EQ(surface->Lock(surface, DSLF_WRITE, &data, &pitch), DFB_OK);
    for (int y = 0; y < h; y++) {
        // The pitch counts bytes and may exceed w * 4, so the row address is worked out on a char
        // pointer before the cast.
        uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<char*>(data) + y * pitch);
        for (int x = 0; x < w; x++) {
            // A linear congruential step in wrapping 32-bit arithmetic: the same seed and size
            // give the same pixels on every run, so a failure can be repeated.
            seed = seed * 1103515245u + 12345u;
            // The lowest bits of such a generator repeat after few steps, so the lower eight are
            // dropped and 24 bits remain.
            const uint32_t r = seed >> 8;
            const unsigned a = r & 0xFF;
            uint32_t pixel = a << 24;
            // The channels read overlapping bits of r, from bit 4, 8 and 12. About one pixel in
            // eight keeps them as they are, possibly above alpha; the others are scaled down, as
            // with alpha 128 and channel 200: 200 * 128 / 255 = 100.
            for (int shift = 0; shift < 24; shift += 8) {
                const unsigned c = (r >> (shift / 2 + 4)) & 0xFF;
                pixel |= (((r >> 20) & 7) == 0 ? c : c * a / 255) << shift;
            }
            // Runs are eight pixels long and move along by one run per row: in row 0, x 8 to 15
            // are transparent and x 16 to 23 opaque; in row 1 both start eight pixels further
            // left.
            const unsigned run = (x / 8 + y) % 5;
            if (run == 1) pixel = 0;
            if (run == 2) pixel |= 0xFF000000;
            row[x] = pixel;
        }
    }
    surface->Unlock(surface);
}

// The kernel's flags of the mapping that holds the address ("VmFlags" of
// /proc/self/smaps), empty when none does.
std::string MappingFlags(const void* address) {
    std::ifstream smaps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    for (std::string line; std::getline(smaps, line);) {
        unsigned long long start = 0, end = 0;
        // Only the header line of a mapping starts with two hexadecimal addresses and has a space
        // before its first colon. The lines below it, such as "VmFlags:", belong to that mapping
        // until the next header.
        if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2 && line.find(' ') < line.find(':'))
            inside = start <= at && at < end;
        else if (inside && line.rfind("VmFlags:", 0) == 0)
            return line;
    }
    return "";
}

// The address outlives the lock, so callers only test it for null or look up its mapping; they
// never read pixels through it.
void* Pixels(IDirectFBSurface* surface) {
    void* data = nullptr;
    int pitch = 0;
    if (surface->Lock(surface, DSLF_READ, &data, &pitch) != DFB_OK) return nullptr;
    surface->Unlock(surface);
    return data;
}

// Replaces the pixels, alpha included, instead of blending. It overwrites the blitting state of
// the target, so SetFadeState must come after it, and a clip still set on the target would limit
// the copy.
void CopyOnto(IDirectFBSurface* to, IDirectFBSurface* from) {
    to->SetBlittingFlags(to, DSBLIT_NOFX);
    to->SetPorterDuff(to, DSPD_NONE);
    to->Blit(to, from, nullptr, 0, 0);
}

// The state the shell's fading items set before drawing a picture.
void SetFadeState(IDirectFBSurface* target, uint8_t alpha) {
    // Only the alpha of this colour counts, since no colorize flag is set. The premultiply flag
    // scales the source colours by it as well, which keeps a faded pixel premultiplied as
    // source-over expects.
    target->SetColor(target, 0, 0, 0, alpha);
    target->SetBlittingFlags(target, (DFBSurfaceBlittingFlags)(DSBLIT_BLEND_ALPHACHANNEL | DSBLIT_BLEND_COLORALPHA |
                                                               DSBLIT_SRC_PREMULTCOLOR));
    target->SetPorterDuff(target, DSPD_SRC_OVER);
}

class BlendTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(OBCreateGraphicUniverse(&m_universe), S_OK);
        m_universe->SetOption("System", "dummy");
        ASSERT_EQ(m_universe->Open(1024, 600, 0), S_OK);
        ASSERT_EQ(m_universe->GetDirectFB(&m_dfb), S_OK);
    }
    void TearDown() override {
        // Surfaces go first, then the DirectFB interface they came from, and the universe last.
        for (IDirectFBSurface* s : m_surfaces) s->Release(s);
        m_dfb->Release(m_dfb);
        m_universe->Close();
        m_universe->Release();
    }
    // Takes over the caller's reference, which TearDown releases, and hands the surface back so
    // that calls can be nested.
    IDirectFBSurface* Keep(IDirectFBSurface* s) {
        EXPECT_NE(s, nullptr);
        m_surfaces.push_back(s);
        return s;
    }
    IDirectFBSurface* Random(int w, int h, uint32_t seed) {
        IDirectFBSurface* s = Keep(OBCreateArgbSurface(m_dfb, w, h));
        FillRandom(s, seed);
        return s;
    }
    // The part shares the pixels of its parent, so drawing into it shows up when the parents are
    // compared.
    IDirectFBSurface* Sub(IDirectFBSurface* parent, const DFBRectangle& rc) {
        IDirectFBSurface* sub = nullptr;
        parent->GetSubSurface(parent, &rc, &sub);
        return Keep(sub);
    }

    IOBGraphicUniverse* m_universe = nullptr;
    IDirectFB* m_dfb = nullptr;
    std::vector<IDirectFBSurface*> m_surfaces;
};

TEST_F(BlendTest, UnscaledPicturesBlendAsDirectFBBlendsThem) {
    struct Case {
        const char* what;
        int w, h, x, y;
        uint8_t alpha;
        bool clip;
    } cases[] = {
        {"full screen, opaque colour", 1024, 600, 0, 0, 255, false},
        {"full screen, fading", 1024, 600, 0, 0, 128, false},
        {"odd size, nearly opaque", 37, 23, 101, 57, 254, false},
        {"odd size, nearly gone", 37, 23, 3, 5, 1, false},
        {"gone", 200, 100, 10, 10, 0, false},
        {"off the top left", 301, 203, -17, -9, 200, false},
        {"off the bottom right", 301, 203, 900, 480, 77, false},
        {"clipped to an invalid rectangle", 640, 480, 50, 40, 190, true},
        {"wholly outside the clip", 64, 64, 700, 500, 255, true},
    };
    IDirectFBSurface* background = Random(1024, 600, 7);
    IDirectFBSurface* old = Keep(OBCreateArgbSurface(m_dfb, 1024, 600));
    IDirectFBSurface* blended = Keep(OBCreateArgbSurface(m_dfb, 1024, 600));
    uint32_t seed = 11;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDirectFBSurface* picture = Random(c.w, c.h, seed++);
        const DFBRectangle dest = {c.x, c.y, c.w, c.h};
        // A region holds inclusive corners, not a size: x 40 to 600 and y 30 to 400.
        const DFBRegion clip = {40, 30, 600, 400};
        for (IDirectFBSurface* target : {old, blended}) {
            // The clip of the previous case has to go before the copy, or pixels outside it would
            // keep the earlier drawing.
            target->SetClip(target, nullptr);
            CopyOnto(target, background);
            target->SetClip(target, c.clip ? &clip : nullptr);
            SetFadeState(target, c.alpha);
        }
        ASSERT_EQ(old->StretchBlit(old, picture, nullptr, &dest), DFB_OK);
        ASSERT_EQ(OBBlitPremultiplied(blended, picture, dest, c.alpha), DFB_OK);
        EXPECT_EQ(PixelsDiffering(old, blended), 0);
        // The drawing is seen where the picture lies inside the clip.
        const bool visible = c.alpha != 0 && !(c.clip && c.x > clip.x2);
        // Equal targets alone would also pass if neither were drawn on. The last case starts at x
        // 700, beyond the clip's 600, so there the background must stay as it was.
        EXPECT_EQ(PixelsDiffering(background, blended) > 0, visible);
    }
}

TEST_F(BlendTest, PartsOfSurfacesBlendAtTheirOwnPlace) {
    IDirectFBSurface* background = Random(400, 300, 3);
    IDirectFBSurface* old = Keep(OBCreateArgbSurface(m_dfb, 400, 300));
    IDirectFBSurface* blended = Keep(OBCreateArgbSurface(m_dfb, 400, 300));
    IDirectFBSurface* sheet = Random(120, 90, 5);
    // The picture starts inside the sheet's rows and keeps the sheet's pitch, so a blend that took
    // its width for the row length would read wrong pixels.
    IDirectFBSurface* picture = Sub(sheet, DFBRectangle{9, 13, 61, 47});
    const DFBRectangle area = {21, 17, 250, 200};
    // Five columns fall off the left, and 170 + 47 = 217 passes the height of 200 by 17 rows,
    // which leaves 56 x 30 pixels to draw.
    const DFBRectangle dest = {-5, 170, 61, 47};  // crosses the part's left and bottom edges
    for (uint8_t alpha : {255, 160}) {
        SCOPED_TRACE(alpha);
        for (IDirectFBSurface* target : {old, blended}) CopyOnto(target, background);
        IDirectFBSurface* oldPart = Sub(old, area);
        IDirectFBSurface* blendedPart = Sub(blended, area);
        // The state is set on the parts because each surface, a sub-surface too, has its own.
        SetFadeState(oldPart, alpha);
        SetFadeState(blendedPart, alpha);
        ASSERT_EQ(oldPart->StretchBlit(oldPart, picture, nullptr, &dest), DFB_OK);
        ASSERT_EQ(OBBlitPremultiplied(blendedPart, picture, dest, alpha), DFB_OK);
        // Comparing the whole parents also catches pixels written outside the area.
        EXPECT_EQ(PixelsDiffering(old, blended), 0);
        EXPECT_GT(PixelsDiffering(background, blended), 0);
    }
}

TEST_F(BlendTest, ScaledPicturesAreLeftToDirectFB) {
    IDirectFBSurface* background = Random(300, 200, 9);
    IDirectFBSurface* picture = Random(50, 40, 10);
    IDirectFBSurface* old = Keep(OBCreateArgbSurface(m_dfb, 300, 200));
    IDirectFBSurface* blended = Keep(OBCreateArgbSurface(m_dfb, 300, 200));
    const DFBRectangle dest = {20, 30, 170, 90};
    for (IDirectFBSurface* target : {old, blended}) {
        CopyOnto(target, background);
        // The same 140 is passed to the blend below; the two must agree for the results to match.
        SetFadeState(target, 140);
    }
    old->StretchBlit(old, picture, nullptr, &dest);
    ASSERT_EQ(OBBlitPremultiplied(blended, picture, dest, 140), DFB_OK);
    EXPECT_EQ(PixelsDiffering(old, blended), 0);
    EXPECT_GT(PixelsDiffering(background, blended), 0);
}

// Full-screen pictures stream through the blend: their memory and the
// target's are asked for in large pages ("hg"), the drawing unchanged.
TEST_F(BlendTest, FullScreenPicturesAreAskedForInLargePages) {
    IDirectFBSurface* background = Random(1024, 600, 21);
    IDirectFBSurface* picture = Random(1024, 600, 22);
    IDirectFBSurface* old = Keep(OBCreateArgbSurface(m_dfb, 1024, 600));
    IDirectFBSurface* blended = Keep(OBCreateArgbSurface(m_dfb, 1024, 600));
    for (IDirectFBSurface* target : {old, blended}) {
        CopyOnto(target, background);
        SetFadeState(target, 200);
    }
    ASSERT_NE(Pixels(picture), nullptr);
    ASSERT_NE(Pixels(blended), nullptr);
    const DFBRectangle dest = {0, 0, 1024, 600};
    old->StretchBlit(old, picture, nullptr, &dest);
    ASSERT_EQ(OBBlitPremultiplied(blended, picture, dest, 200), DFB_OK);
    // The flag records that large pages were requested, not that the kernel supplied them. The
    // leading space matches a whole entry of the space-separated list.
    EXPECT_NE(MappingFlags(Pixels(picture)).find(" hg"), std::string::npos) << MappingFlags(Pixels(picture));
    EXPECT_NE(MappingFlags(Pixels(blended)).find(" hg"), std::string::npos) << MappingFlags(Pixels(blended));
    EXPECT_EQ(PixelsDiffering(old, blended), 0);
    EXPECT_GT(PixelsDiffering(background, blended), 0);
}

}  // namespace
