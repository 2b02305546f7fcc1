// Image loading and fitting, line breaking and the pixel effects (textured
// triangles, rotation, reflection) on DirectFB's dummy system.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dfb_util.h"
#include "graphic_support.h"
#include "ob_graphic_universe.h"
#include "ob_image_load.h"

using graphic_test::PixelAt;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF;

class ImageUtilTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(S_OK, OBCreateGraphicUniverse(&m_universe));
        m_universe->SetOption("System", "dummy");
        ASSERT_EQ(S_OK, m_universe->Open(1024, 600, 0));
        ASSERT_EQ(S_OK, m_universe->GetDirectFB(&m_dfb));
    }
    void TearDown() override {
        for (IDirectFBSurface* s : m_surfaces) s->Release(s);
        OBSetDirectFBVersionOverride(-1, -1);
        m_dfb->Release(m_dfb);
        m_universe->Close();
        m_universe->Release();
    }

    // A surface of the given pixels (0xAARRGGBB, row by row), kept to the end.
    IDirectFBSurface* Surface(int w, int h, const std::vector<uint32_t>& pixels = {}) {
        IDirectFBSurface* s = OBCreateArgbSurface(m_dfb, w, h);
        EXPECT_NE(nullptr, s);
        m_surfaces.push_back(s);
        if (!pixels.empty()) {
            void* data = nullptr;
            int pitch = 0;
            s->Lock(s, DSLF_WRITE, &data, &pitch);
            for (int y = 0; y < h; y++)
                for (int x = 0; x < w; x++)
                    reinterpret_cast<uint32_t*>(static_cast<char*>(data) + y * pitch)[x] = pixels[y * w + x];
            s->Unlock(s);
        }
        return s;
    }
    IDirectFBSurface* Keep(IDirectFBSurface* s) {
        m_surfaces.push_back(s);
        return s;
    }
    static void Size(IDirectFBSurface* s, int* w, int* h) { s->GetSize(s, w, h); }

    IOBGraphicUniverse* m_universe = nullptr;
    IDirectFB* m_dfb = nullptr;
    std::vector<IDirectFBSurface*> m_surfaces;
};

TEST(ImageFit, SizesClampsAndAspectFits) {
    struct Case {
        int iw, ih, w, h;
        BOOL keep;
        float aspect;
        int sw, sh;
        DFBRectangle dest;
    } cases[] = {
        {5000, 1000, 0, 0, FALSE, 1.0f, 4096, 819, {0, 0, 4096, 819}},
        {1000, 5000, 0, 0, FALSE, 1.0f, 819, 4096, {0, 0, 819, 4096}},
        {8000, 6000, 0, 0, FALSE, 1.0f, 4096, 3072, {0, 0, 4096, 3072}},
        {30, 20, 0, 0, FALSE, 1.0f, 30, 20, {0, 0, 30, 20}},
        {30, 20, 60, 0, FALSE, 1.0f, 60, 20, {0, 0, 60, 20}},
        {50, 50, 200, 100, FALSE, 1.0f, 200, 100, {0, 0, 200, 100}},     // stretched
        {50, 50, 200, 100, TRUE, 1.0f, 200, 100, {50, 0, 100, 100}},     // pillar box
        {100, 50, 100, 100, TRUE, 1.0f, 100, 100, {0, 25, 100, 50}},     // letter box
        {100, 100, 100, 100, TRUE, 0.5f, 100, 100, {0, 25, 100, 50}},    // tall pixels
        {50, 50, 0, 100, TRUE, 1.0f, 50, 100, {0, 0, 50, 100}},          // no fit without both sides
        {1, 200, 120, 80, TRUE, 1.0f, 120, 80, {59, 0, 1, 80}},          // a sliver keeps one pixel
        {200, 1, 120, 80, TRUE, 1.0f, 120, 80, {0, 39, 120, 1}},
    };
    for (const Case& c : cases) {
        SOBImageFit fit = OBFitImage(c.iw, c.ih, c.w, c.h, c.keep, c.aspect);
        SCOPED_TRACE(testing::Message() << c.iw << "x" << c.ih << " into " << c.w << "x" << c.h);
        EXPECT_EQ(c.sw, fit.surfaceWidth);
        EXPECT_EQ(c.sh, fit.surfaceHeight);
        EXPECT_EQ(c.dest.x, fit.dest.x);
        EXPECT_EQ(c.dest.y, fit.dest.y);
        EXPECT_EQ(c.dest.w, fit.dest.w);
        EXPECT_EQ(c.dest.h, fit.dest.h);
    }
}

TEST(ImageFit, OnlyLongEnoughHttpNamesAreWebAddresses) {
    EXPECT_TRUE(OBIsWebAddress("http://a/"));
    EXPECT_FALSE(OBIsWebAddress("http://a"));  // 8 characters
    EXPECT_FALSE(OBIsWebAddress("https://host/a.png"));
    EXPECT_FALSE(OBIsWebAddress("/tmp/http://x.png"));
    EXPECT_FALSE(OBIsWebAddress(nullptr));
}

TEST_F(ImageUtilTest, ImageSurfaceKeepsAspectAndCentres) {
    graphic_test::TempDir dir;
    const std::string path = dir.File("square.png");
    graphic_test::WriteFile(path, graphic_test::SolidPng(50, 50, kRed));

    IDirectFBSurface* s = nullptr;
    ASSERT_TRUE(CreateImageSurface(m_dfb, path.c_str(), 200, 100, &s, TRUE, 1.0f));
    Keep(s);
    int w = 0, h = 0;
    Size(s, &w, &h);
    EXPECT_EQ(200, w);
    EXPECT_EQ(100, h);
    EXPECT_EQ(0u, PixelAt(s, 49, 50));
    EXPECT_TRUE(graphic_test::Near(kRed, PixelAt(s, 50, 50)));
    EXPECT_TRUE(graphic_test::Near(kRed, PixelAt(s, 149, 99)));
    EXPECT_EQ(0u, PixelAt(s, 150, 50));

    // Without aspect keeping the picture fills the surface.
    IDirectFBSurface* stretched = nullptr;
    ASSERT_TRUE(CreateImageSurface(m_dfb, path.c_str(), 200, 100, &stretched, FALSE, 1.0f));
    Keep(stretched);
    EXPECT_TRUE(graphic_test::Near(kRed, PixelAt(stretched, 0, 0)));
    EXPECT_TRUE(graphic_test::Near(kRed, PixelAt(stretched, 199, 99)));
}

TEST_F(ImageUtilTest, OversizedImagesAreScaledDownTo4096) {
    graphic_test::TempDir dir;
    const std::string path = dir.File("wide.png");
    graphic_test::WriteFile(path, graphic_test::SolidPng(4100, 10, kBlue));
    IDirectFBSurface* s = nullptr;
    ASSERT_TRUE(CreateImageSurface(m_dfb, path.c_str(), 0, 0, &s));
    Keep(s);
    int w = 0, h = 0;
    Size(s, &w, &h);
    EXPECT_EQ(4096, w);
    EXPECT_EQ(9, h);
}

// The decoders hold a whole picture while they scale it: one that declares
// more pixels or a longer side than the limits is refused before decoding.
TEST_F(ImageUtilTest, PicturesBeyondTheLimitsAreRefusedAsUnreadable) {
    graphic_test::TempDir dir;
    struct {
        uint32_t width, height;
        bool loads;
    } cases[] = {
        {16384, 4, true},
        {16385, 1, false},
        {1, 16385, false},
        {1000000, 1, false},
        {8193, 8193, false},  // sides within, pixels beyond
    };
    for (const auto& c : cases) {
        std::string size = std::to_string(c.width) + "x" + std::to_string(c.height);
        const std::string path = dir.File(size + ".png");
        graphic_test::WriteFile(path, test_support::BlankPng(c.width, c.height));
        for (int target : {0, 20}) {
            IDirectFBSurface* s = nullptr;
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            bool loaded = CreateImageSurface(m_dfb, path.c_str(), target, target, &s);
            std::string out = testing::internal::GetCapturedStdout();
            std::string err = testing::internal::GetCapturedStderr();
            EXPECT_EQ(c.loads, loaded) << size;
            if (loaded) {
                Keep(s);
                continue;
            }
            EXPECT_EQ(path + " cannot be load\n", out) << size;
            EXPECT_NE(std::string::npos, err.find("Picture " + path + " is refused")) << err;
        }
    }
}

// A picture file made by a test, and whether the shell opens it.
struct PictureFileCase {
    const char* what;
    std::string file;
    bool loads;
};

// GIF files of any version, whose first image may not fit their screen:
// the decoder reads the whole picture when it opens the file.
TEST_F(ImageUtilTest, GifPicturesBeyondTheLimitsAreRefusedBeforeOpening) {
    graphic_test::TempDir dir;
    auto gif = [](const char* version, uint16_t screen, uint16_t image, uint16_t left = 0, int screenHeight = -1) {
        std::string file = std::string("GIF8") + version;
        auto put16 = [&](uint16_t v) { file += (char)(v & 0xFF), file += (char)(v >> 8); };
        put16(screen), put16(screenHeight < 0 ? screen : (uint16_t)screenHeight);
        file += std::string("\x80\0\0", 3) + std::string(6, '\0');  // two-colour global table
        file += std::string("\x21\xF9\x04\0\0\0\0\0", 8);          // an extension first
        file += ',';
        put16(left), put16(0), put16(image), put16(image);
        file += std::string("\0\x02\x02\x44\x01\0;", 7);
        return file;
    };
    const PictureFileCase cases[] = {
        {"small", gif("9a", 4, 4), true},
        {"unknown version", gif("9\x91", 65535, 65535), false},
        {"image larger than its screen", gif("7a", 4, 20000), false},
        // The decoder would look for the image past the end for ever.
        {"no image before the end", gif("9a", 4, 4).substr(0, 27), false},
        {"header cut short", gif("9a", 4, 4).substr(0, 8), false},
        {"image of no size", gif("9a", 4, 0), false},
        {"image beside its screen", gif("9a", 40, 4, 65000), false},
        {"screen of no height", gif("9a", 4000, 4, 0, 0), false},
        {"code size beyond 8 bits", gif("9a", 4, 4).replace(37, 1, "\xC7"), false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string(c.what) + ".gif");
        graphic_test::WriteFile(path, c.file);
        long long width = 0, height = 0;
        ASSERT_TRUE(OBReadPictureSize(path.c_str(), &width, &height)) << c.what;
        EXPECT_EQ(c.loads, OBPictureWithinLimits(path.c_str())) << c.what;
    }
}

// A GIF of one image of `codes`, packed at the code sizes the decoder reads
// them with, in data blocks of `block` bytes, over a table of 256 greys.
std::string GifOfCodes(const std::vector<int>& codes, int width, int height, int minCodeSize = 8,
                       size_t block = 255) {
    const int clear = 1 << minCodeSize;
    int size = minCodeSize + 1, next = clear + 2;
    bool first = true;
    std::string data;
    uint32_t pending = 0;
    int pendingBits = 0;
    for (int code : codes) {
        pending |= (uint32_t)code << pendingBits;
        pendingBits += size;
        for (; pendingBits >= 8; pendingBits -= 8, pending >>= 8) data += (char)(pending & 0xFF);
        if (code == clear) {
            size = minCodeSize + 1, next = clear + 2, first = true;
        } else if (first) {
            first = false;
        } else if (next < 4096 && ++next >= (1 << size) && size < 12) {
            ++size;
        }
    }
    if (pendingBits) data += (char)(pending & 0xFF);
    auto put16 = [](std::string& to, int v) { to += (char)(v & 0xFF), to += (char)(v >> 8 & 0xFF); };
    std::string file = "GIF89a";
    put16(file, width), put16(file, height);
    file += std::string("\xF7\0\0", 3);
    for (int i = 0; i < 256; ++i) file += std::string(3, (char)i);
    file += ',';
    put16(file, 0), put16(file, 0), put16(file, width), put16(file, height);
    file += '\0';
    file += (char)minCodeSize;
    for (size_t at = 0; at < data.size(); at += block) {
        const std::string part = data.substr(at, block);
        file += (char)part.size() + part;
    }
    return file + std::string("\0;", 2);
}

// The pixels ffmpeg decodes from a picture, as 0xAARRGGBB row by row; empty
// when it cannot decode it.
std::vector<uint32_t> FfmpegPixels(const std::string& picture) {
    const std::string raw = picture + ".raw";
    const std::string decode =
        "ffmpeg -nostdin -v error -y -i '" + picture + "' -frames:v 1 -f rawvideo -pix_fmt bgra '" + raw + "'";
    if (std::system(decode.c_str()) != 0) return {};
    const std::string bytes = graphic_test::ReadFile(raw);
    std::vector<uint32_t> pixels(bytes.size() / 4);
    if (!pixels.empty()) std::memcpy(pixels.data(), bytes.data(), pixels.size() * 4);
    return pixels;
}

// How many pixels of the surface differ from `pixels`; -1 when their counts differ.
int PixelsDifferingFrom(IDirectFBSurface* surface, const std::vector<uint32_t>& pixels) {
    int w = 0, h = 0;
    surface->GetSize(surface, &w, &h);
    if ((size_t)w * h != pixels.size()) return -1;
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) differing += PixelAt(surface, x, y) != pixels[(size_t)y * w + x];
    return differing;
}

// The LZW codes of a GIF's image, which the decoder follows without looking
// where they lead: a code beyond the next entry of its table makes entries
// that lead to one another, and the decoder then writes its stack past its
// end or prints an error for each pixel of a large screen; data cut off
// gives it codes of old bytes. Such files are refused before it opens them
// (the fuzz target's findings among them: it hung on two, and crashed after
// the third); codes it can follow load, with the pixels ffmpeg decodes.
TEST_F(ImageUtilTest, GifCodesTheDecoderCannotFollowAreRefusedBeforeOpening) {
    graphic_test::TempDir dir;
    const int kClear = 256, kEnd = 257;
    auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<int> colours = {kClear};
    for (int i = 0; i < 100; ++i) colours.push_back(i * 7 % 256);
    // Code 300 when 258 comes next; entries 259 and 300 then lead to each other.
    std::vector<int> loop = {kClear, 0, 300};
    loop.insert(loop.end(), 40, 1);
    loop = join(loop, {259, 0, 259, kEnd});
    // Colours fill the table to its end; twelve-bit codes go on without a clear.
    std::vector<int> full = {kClear};
    for (int i = 0; i < 3994; ++i) full.push_back(i % 256);
    full = join(full, {4095, 300, 4000, kEnd});
    const PictureFileCase cases[] = {
        {"colours", GifOfCodes(join(colours, {kEnd}), 10, 10), true},
        {"the entry the table adds next", GifOfCodes({kClear, 5, 258, 259, 260, kEnd}, 5, 2), true},
        {"clears before the first colour", GifOfCodes({kClear, kClear, 1, 2, 258, kEnd}, 4, 1), true},
        {"a clear within the data", GifOfCodes({kClear, 1, 2, 258, kClear, 3, 258, kEnd}, 7, 1), true},
        {"a full table", GifOfCodes(full, 80, 50), true},
        {"two-bit colours", GifOfCodes({4, 1, 2, 6, 7, 8, 5}, 3, 3, 2), true},
        {"two-byte blocks", GifOfCodes(join(colours, {kEnd}), 10, 10, 8, 2), true},
        {"no end code", GifOfCodes(colours, 10, 10), true},
        {"codes that lead to one another", GifOfCodes(loop, 10, 10), false},
        {"a code beyond the next entry", GifOfCodes({kClear, 1, 259, 1, kEnd}, 4, 1), false},
        {"an entry as the first code", GifOfCodes({kClear, 258, 1, kEnd}, 4, 1), false},
        {"the end code as the first", GifOfCodes({kClear, kEnd}, 4, 1), false},
        {"a clear right after a clear within the data", GifOfCodes({kClear, 1, kClear, kClear, 1, kEnd}, 4, 1),
         false},
        // Nine-bit codes: one takes bits from three blocks.
        {"one-byte blocks", GifOfCodes(join(colours, {kEnd}), 10, 10, 8, 1), false},
        {"data cut off", GifOfCodes(join(colours, {kEnd}), 10, 10).substr(0, 800), false},
        {"found: data cut off", graphic_test::ReadFile(PICTURE_CORPUS "/gif_data_cut_off.gif"), false},
        {"found: data cut off, then a crash",
         graphic_test::ReadFile(PICTURE_CORPUS "/gif_data_cut_off_crash.gif"), false},
        {"found: a code beyond the next entry",
         graphic_test::ReadFile(PICTURE_CORPUS "/gif_code_beyond_next_entry.gif"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.File(std::string(c.what) + ".gif");
        graphic_test::WriteFile(path, c.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.loads, OBPictureWithinLimits(path.c_str()));
        IDirectFBSurface* s = nullptr;
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.loads, CreateImageSurface(m_dfb, path.c_str(), 0, 0, &s));
        testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        if (!c.loads) {
            EXPECT_NE(std::string::npos, err.find("Picture " + path + " is refused")) << err;
            continue;
        }
        if (!s) continue;
        Keep(s);
        EXPECT_EQ(0, PixelsDifferingFrom(s, FfmpegPixels(path)));
    }
}

// GIFs as an encoder writes them (ffmpeg's, of a test picture and of noise,
// whose codes grow to twelve bits and fill the table) load with their pixels.
TEST_F(ImageUtilTest, GifsOfAnEncoderLoadWithTheirPixels) {
    graphic_test::TempDir dir;
    const struct {
        const char* what;
        const char* source;
    } pictures[] = {
        {"test picture", "testsrc2=s=97x61"},
        {"noise", "color=c=gray:s=320x200:d=0.04,noise=alls=100:allf=t,split[a][b];[a]palettegen[p];[b][p]paletteuse"},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.what);
        const std::string gif = dir.File(std::string(picture.what) + ".gif");
        const std::string encode =
            std::string("ffmpeg -nostdin -v error -y -f lavfi -i '") + picture.source + "' -frames:v 1 '" + gif + "'";
        ASSERT_EQ(0, std::system(encode.c_str()));
        EXPECT_TRUE(OBPictureWithinLimits(gif.c_str()));
        IDirectFBSurface* s = nullptr;
        ASSERT_TRUE(CreateImageSurface(m_dfb, gif.c_str(), 0, 0, &s));
        Keep(s);
        EXPECT_EQ(0, PixelsDifferingFrom(s, FfmpegPixels(gif)));
    }
}

// Bitmaps whose header or colour table the decoder would read past the end
// of the file (a 55-byte one with 1,191,116,800 colours crashed it).
TEST_F(ImageUtilTest, BitmapsWhoseTablesLeaveTheFileAreRefusedBeforeOpening) {
    graphic_test::TempDir dir;
    // A 4 x 4 picture of `bits` per pixel, `colours` table entries written
    // and `declared` said in the header, rows padded to four bytes.
    auto bmp = [](uint16_t bits, uint32_t colours, uint32_t declared, uint32_t headerSize = 40) {
        auto put = [](std::string& to, uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i) to += (char)(v >> (8 * i) & 0xFF);
        };
        const uint32_t row = ((4 * bits + 31) / 32) * 4;
        const uint32_t offset = 14 + headerSize + 4 * colours;
        std::string file = "BM";
        put(file, offset + 4 * row, 4), put(file, 0, 4), put(file, offset, 4);
        put(file, headerSize, 4), put(file, 4, 4), put(file, 4, 4), put(file, 1, 2), put(file, bits, 2);
        put(file, 0, 4), put(file, 4 * row, 4), put(file, 2835, 4), put(file, 2835, 4), put(file, declared, 4);
        put(file, 0, 4);
        file += std::string(headerSize - 40, '\0');
        for (uint32_t i = 0; i < colours; ++i) put(file, i ? 0xFFFFFF : 0, 4);
        file += std::string(4 * row, '\x55');
        return file;
    };
    const PictureFileCase cases[] = {
        {"two colours", bmp(1, 2, 0), true},
        {"sixteen colours said", bmp(4, 16, 16), true},
        {"true colour", bmp(24, 0, 0), true},
        {"a table past the end", bmp(8, 16, 200), false},
        {"more colours than the depth holds", bmp(1, 4, 4), false},
        {"more colours than any file", bmp(1, 2, 0x46FF0000u), false},
        {"a header of no known size", bmp(24, 0, 0, 200), false},
        {"a header cut short", bmp(24, 0, 0).substr(0, 40), false},
        {"pixels past the end", bmp(24, 0, 0).replace(10, 4, std::string("\xFF\xFF\0\0", 4)), false},
    };
    for (const auto& c : cases) {
        const std::string path = dir.File(std::string(c.what) + ".bmp");
        graphic_test::WriteFile(path, c.file);
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.loads, OBPictureWithinLimits(path.c_str())) << c.what;
        IDirectFBSurface* s = nullptr;
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.loads, CreateImageSurface(m_dfb, path.c_str(), 0, 0, &s)) << c.what;
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        if (s) Keep(s);
    }
}

TEST_F(ImageUtilTest, NoSurfaceBeyondTheSurfaceLimits) {
    struct {
        int width, height;
        bool made;
    } cases[] = {
        {8192, 1, true}, {1, 8192, true}, {8193, 1, false}, {1, 8193, false},
        {4097, 4096, false},  // sides within, pixels beyond
        {0, 10, false},  {10, -1, false},
    };
    for (const auto& c : cases) {
        IDirectFBSurface* s = OBCreateArgbSurface(m_dfb, c.width, c.height);
        EXPECT_EQ(c.made, s != nullptr) << c.width << " x " << c.height;
        if (s) Keep(s);
    }
}

TEST_F(ImageUtilTest, UnreadableImagesFailWithAMessage) {
    graphic_test::TempDir dir;
    const std::string garbage = dir.File("garbage.png");
    graphic_test::WriteFile(garbage, "not a picture at all");
    const std::string png = graphic_test::SolidPng(40, 40, kRed);
    const std::string cut = dir.File("cut.png");
    graphic_test::WriteFile(cut, png.substr(0, png.size() / 2));

    for (const std::string& name : {dir.File("missing.png"), garbage, cut}) {
        IDirectFBSurface* s = reinterpret_cast<IDirectFBSurface*>(0x1);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(CreateImageSurface(m_dfb, name.c_str(), 0, 0, &s)) << name;
        EXPECT_EQ(name + " cannot be load\n", testing::internal::GetCapturedStdout());
        EXPECT_EQ(reinterpret_cast<IDirectFBSurface*>(0x1), s);
    }
}

TEST_F(ImageUtilTest, LinesBreakAtWordsInBytes) {
    IDirectFBFont* font = nullptr;
    DFBFontDescription desc;
    desc.flags = DFDESC_HEIGHT;
    desc.height = 16;
    ASSERT_EQ(DFB_OK, m_dfb->CreateFont(m_dfb, graphic_test::kFont, &desc, &font));
    int firstWord = 0, twoByteWord = 0;
    font->GetStringWidth(font, "ab ", -1, &firstWord);
    font->GetStringWidth(font, "\xC3\xA9\xC3\xA9 ", -1, &twoByteWord);

    OBLineInfoVector lines;
    struct Case {
        const char* text;
        int width;
        OBLineInfoVector expected;
    } cases[] = {
        {"ab cd", firstWord, {{0, 2}, {3, 2}}},
        {"ab cd", 1000, {{0, 5}}},
        {"\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9", twoByteWord, {{0, 4}, {5, 4}}},
        {"", 100, {{0, 0}}},
        {"ab   ", 1000, {{0, 2}}},
    };
    for (const Case& c : cases) {
        for (int minor : {0, 7}) {
            OBSetDirectFBVersionOverride(1, minor);
            EXPECT_EQ(0, GetLineInfo(font, c.text, c.width, lines));
            EXPECT_EQ(c.expected, lines) << "'" << c.text << "' at " << c.width << ", 1." << minor;
        }
    }

    // A word wider than the line keeps the rest of the text on one line.
    OBSetDirectFBVersionOverride(-1, -1);
    GetLineInfo(font, "abcdefgh", 1, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(8, lines.back().first + lines.back().second);
    font->Release(font);
}

TEST_F(ImageUtilTest, TextureTriangleMapsTexelsAndSkipsDegenerateOnes) {
    IDirectFBSurface* texture = Surface(2, 2, {kRed, kGreen, kBlue, 0xFFFFFFFF});
    IDirectFBSurface* dst = Surface(8, 8);
    // Two triangles over the square (0, 0)-(7, 7).
    DFBVertex tl = {0, 0, 0, 1, 0, 0}, tr = {7, 0, 0, 1, 1, 0}, br = {7, 7, 0, 1, 1, 1}, bl = {0, 7, 0, 1, 0, 1};
    EXPECT_TRUE(TextureTriangle(dst, texture, tl, tr, br, FALSE));
    EXPECT_TRUE(TextureTriangle(dst, texture, tl, br, bl, FALSE));
    EXPECT_EQ(kRed, PixelAt(dst, 1, 1));
    EXPECT_EQ(kGreen, PixelAt(dst, 6, 1));
    EXPECT_EQ(kBlue, PixelAt(dst, 1, 6));
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(dst, 6, 6));

    // Points on one line cover nothing.
    IDirectFBSurface* empty = Surface(8, 8);
    DFBVertex a = {0, 0, 0, 1, 0, 0}, b = {3, 3, 0, 1, 1, 1}, c = {6, 6, 0, 1, 0, 1};
    EXPECT_TRUE(TextureTriangle(empty, texture, a, b, c, FALSE));
    EXPECT_TRUE(TextureTriangle(empty, texture, a, a, a, TRUE));
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) ASSERT_EQ(0u, PixelAt(empty, x, y)) << x << "," << y;

    // Texel coordinates beyond the texture and vertices beyond the target
    // stay inside both.
    IDirectFBSurface* clamped = Surface(8, 8);
    DFBVertex p = {-4, -4, 0, 1, -3, -3}, q = {20, -4, 0, 1, 5, -3}, r = {-4, 20, 0, 1, -3, 5};
    EXPECT_TRUE(TextureTriangle(clamped, texture, p, q, r, TRUE));
    EXPECT_TRUE(TextureTriangle(clamped, texture, p, q, r, FALSE));
    EXPECT_EQ(kRed, PixelAt(clamped, 0, 0));
}

TEST_F(ImageUtilTest, BilinearFilterBlendsNeighbours) {
    IDirectFBSurface* texture = Surface(2, 1, {0xFF000000, 0xFFFFFFFF});
    IDirectFBSurface* dst = Surface(3, 3);
    DFBVertex tl = {0, 0, 0, 1, 0, 0}, tr = {2, 0, 0, 1, 1, 0}, br = {2, 2, 0, 1, 1, 1}, bl = {0, 2, 0, 1, 0, 1};
    TextureTriangle(dst, texture, tl, tr, br, TRUE);
    TextureTriangle(dst, texture, tl, br, bl, TRUE);
    EXPECT_EQ(0xFF000000u, PixelAt(dst, 0, 1));
    uint32_t middle = PixelAt(dst, 1, 1);
    EXPECT_EQ(0xFFu, middle >> 24);
    EXPECT_NEAR(128, (int)(middle & 0xFF), 1);
    EXPECT_EQ(0xFFFFFFFFu, PixelAt(dst, 2, 1));
}

TEST_F(ImageUtilTest, RotationTurnsCounterClockwiseOnAFittingSurface) {
    // Top row red, bottom row blue.
    IDirectFBSurface* src = Surface(4, 2, {kRed, kRed, kRed, kRed, kBlue, kBlue, kBlue, kBlue});
    auto rotate = [&](double angle, int w, int h) {
        IDirectFBSurface* turned = nullptr;
        EXPECT_TRUE(CreateRotateImage(m_dfb, src, angle, &turned, FALSE));
        int tw = 0, th = 0;
        if (turned) Size(Keep(turned), &tw, &th);
        EXPECT_EQ(w, tw) << angle;
        EXPECT_EQ(h, th) << angle;
        return turned;
    };

    IDirectFBSurface* same = rotate(0.0, 5, 3);
    EXPECT_EQ(kRed, PixelAt(same, 0, 0));
    EXPECT_EQ(kBlue, PixelAt(same, 3, 2));

    // A quarter turn counter-clockwise: the top row becomes the left column.
    IDirectFBSurface* quarter = rotate(M_PI / 2, 3, 5);
    EXPECT_EQ(kRed, PixelAt(quarter, 0, 2));
    EXPECT_EQ(kBlue, PixelAt(quarter, 2, 2));

    // -pi/2 is the same turn as 3pi/2: clockwise, the bottom row on the left.
    IDirectFBSurface* minus = rotate(-M_PI / 2, 3, 5);
    IDirectFBSurface* three = rotate(3 * M_PI / 2, 3, 5);
    for (int y = 0; y < 5; y++)
        for (int x = 0; x < 3; x++) EXPECT_EQ(PixelAt(three, x, y), PixelAt(minus, x, y)) << x << "," << y;
    EXPECT_EQ(kBlue, PixelAt(minus, 0, 2));
    EXPECT_EQ(kRed, PixelAt(minus, 2, 2));

    IDirectFBSurface* none = reinterpret_cast<IDirectFBSurface*>(0x1);
    EXPECT_FALSE(CreateRotateImage(m_dfb, src, NAN, &none, FALSE));
    EXPECT_EQ(reinterpret_cast<IDirectFBSurface*>(0x1), none);
}

TEST_F(ImageUtilTest, ReflectionIsUpsideDownAndFades) {
    // Rows of 0xF0, 0xC0, 0x90, 0x60 in every byte.
    std::vector<uint32_t> rows;
    for (uint32_t v : {0xF0F0F0F0u, 0xC0C0C0C0u, 0x90909090u, 0x60606060u}) rows.insert(rows.end(), 2, v);
    IDirectFBSurface* src = Surface(2, 4, rows);

    IDirectFBSurface* mirror = nullptr;
    ASSERT_TRUE(CreateReflectionImage(m_dfb, src, 3, &mirror));
    Keep(mirror);
    int w = 0, h = 0;
    Size(mirror, &w, &h);
    EXPECT_EQ(2, w);
    EXPECT_EQ(3, h);
    EXPECT_EQ(0x60606060u, PixelAt(mirror, 1, 0));  // the bottom row, unfaded
    EXPECT_EQ(0x60606060u, PixelAt(mirror, 0, 1));  // 0x90 * 2/3
    EXPECT_EQ(0x40404040u, PixelAt(mirror, 0, 2));  // 0xC0 * 1/3

    IDirectFBSurface* whole = nullptr;
    ASSERT_TRUE(CreateReflectionImage(m_dfb, src, 100, &whole));
    Keep(whole);
    Size(whole, &w, &h);
    EXPECT_EQ(4, h);
    EXPECT_EQ(0x3C3C3C3Cu, PixelAt(whole, 0, 3));  // 0xF0 * 1/4
}

TEST_F(ImageUtilTest, ReflectionFailureHandsOutNoSurface) {
    IDirectFBSurface* src = Surface(4, 4);
    IDirectFBSurface* out = reinterpret_cast<IDirectFBSurface*>(0x1);
    EXPECT_FALSE(CreateReflectionImage(m_dfb, src, 0, &out));
    EXPECT_EQ(reinterpret_cast<IDirectFBSurface*>(0x1), out);

    // A source that is not 4 bytes a pixel cannot be mirrored.
    DFBSurfaceDescription dsc;
    dsc.flags = static_cast<DFBSurfaceDescriptionFlags>(DSDESC_WIDTH | DSDESC_HEIGHT | DSDESC_PIXELFORMAT);
    dsc.width = 4;
    dsc.height = 4;
    dsc.pixelformat = DSPF_RGB16;
    IDirectFBSurface* narrow = nullptr;
    ASSERT_EQ(DFB_OK, m_dfb->CreateSurface(m_dfb, &dsc, &narrow));
    Keep(narrow);
    EXPECT_FALSE(CreateReflectionImage(m_dfb, narrow, 4, &out));
    EXPECT_EQ(reinterpret_cast<IDirectFBSurface*>(0x1), out);
}

}  // namespace
