// The GDI+ graphic universe under wine and Xvfb: its window, the object
// list, drawing of the invalid rectangle into the back buffer, dropped
// frames, hit tests, surfaces from files and "http://" addresses (through
// the wget stand-in), the input records of its window, the stamp of its
// first presented frame and the wait for its first cycle.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "OBInputCodes.h"
#include "gdi_graphic_object.h"
#include "gdi_graphic_universe.h"
#include "gdi_surface_pixels.h"
#include "ob_win_text.h"
#include "temp_dir_support.h"
#include "wait_until.h"
#include "win_test_paths.h"

using test_support::DrawnRect;
using test_support::kNone;
using test_support::Pixel;
using test_support::PixelAt;
using test_support::WaitUntil;

namespace {

const std::string kPictureFile = TestFile("windows/fixtures/red_blue_200x100.png");
const char* const kPicture = kPictureFile.c_str();
const Pixel kRed = {255, 0, 0, 255};
const Pixel kBlue = {0, 0, 255, 255};

// A graphic object that fills its rectangle with one opaque colour and
// notes what the universe does with it; it keeps the surface it drew on.
class CTestObject final : public CGraphicObjectBase {
public:
    CTestObject(std::string name, float depth, SOBRect rect, Pixel colour, std::vector<std::string>* drawLog)
        : CGraphicObjectBase(depth, rect), m_name(std::move(name)), m_colour(colour), m_drawLog(drawLog) {}

    HRESULT JoinUniverse(IOBGraphicUniverse* universe) override {
        ++joins;
        return CGraphicObjectBase::JoinUniverse(universe);
    }
    HRESULT LeaveUniverse() override {
        ++leaves;
        return CGraphicObjectBase::LeaveUniverse();
    }
    HRESULT Clock() override {
        ++clocks;
        return S_OK;
    }
    HRESULT Draw(IOBGraphicSurface* target, const SOBRect* rc) override {
        if (draws == 0) clocksAtFirstDraw = clocks.load();
        lastInvalid = *rc;
        if (m_drawLog) m_drawLog->push_back(m_name);
        surface = target;
        target->SetDrawingFlags(EOBDraw_Blend);
        target->SetColor((BYTE)m_colour.r, (BYTE)m_colour.g, (BYTE)m_colour.b, (BYTE)m_colour.a);
        target->FillRectangle(m_rect.x, m_rect.y, m_rect.w, m_rect.h);
        ++draws;  // last: the test reads what the draw left once it counts
        return S_OK;
    }

    std::atomic<int> joins{0}, leaves{0}, clocks{0}, draws{0}, clocksAtFirstDraw{-1};
    SOBRect lastInvalid = {0, 0, 0, 0};
    CComPtr<IOBGraphicSurface> surface;

private:
    std::string m_name;
    Pixel m_colour;
    std::vector<std::string>* m_drawLog;
};

// Writes down every record the provider hands out.
class RecordingConsumer : public IOBInputConsumer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBInputConsumer || iid == IID_IUnknown) return OBAnswerInterface<IOBInputConsumer>(this, out);
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // lives in the test
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT AttachInputManager(IOBInputManager*) override { return S_OK; }
    HRESULT ReleaseInputManager() override { return S_OK; }
    HRESULT Process(const char* record) override {
        records.push_back(std::string(record, OB_INPUT_RECORD_MAX_SIZE));
        return S_FALSE;
    }
    HRESULT OnFocus() override { return S_OK; }
    HRESULT OnLostFocus() override { return S_OK; }
    HRESULT LeaveInputManager() override { return S_OK; }

    std::vector<std::string> records;
};

class GdiUniverse : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, OBCreateGraphicUniverse(&universe)); }
    void TearDown() override {
        if (opened) {
            universe->Stop();
            universe->Close();
        }
    }
    void OpenAndStart(DWORD cycleTime = 20000) {
        ASSERT_EQ(S_OK, universe->Open(320, 240, 255));
        opened = true;
        universe->SetCycleTime(cycleTime);
        ASSERT_EQ(S_OK, universe->Start());
    }
    // A new universe that stamps its first presented frame into the file
    // (it reads the variable when it is made).
    void MakeStamping(const std::string& stamp) {
        _putenv(("OB_FIRST_FRAME_FILE=" + stamp).c_str());
        universe = nullptr;
        ASSERT_EQ(S_OK, OBCreateGraphicUniverse(&universe));
        _putenv("OB_FIRST_FRAME_FILE=");
    }
    CTestObject* Add(const char* name, float depth, SOBRect rect, Pixel colour = kRed) {
        CTestObject* object = new CTestObject(name, depth, rect, colour, &drawLog);
        objects.push_back(object);
        EXPECT_EQ(S_OK, universe->AddObject(object));
        return object;
    }
    // Invalidates and waits until the object has drawn once more.
    bool Redraw(CTestObject* object, SOBRect rc) {
        const int before = object->draws;
        universe->InvalidateRect(&rc);
        return WaitUntil([&] { return object->draws > before; });
    }
    CComPtr<IOBGraphicSurface> FromFile(const char* path, int w, int h, BOOL keepProportions = FALSE) {
        CComPtr<IOBGraphicSurface> surface;
        EXPECT_EQ(S_OK, universe->CreateSurfaceFromFile(path, w, h, &surface, keepProportions, 1.0f));
        return surface;
    }
    static SOBRect SizeOf(IOBGraphicSurface* surface) {
        SOBRect size = {0, 0, 0, 0};
        surface->GetSize(&size.w, &size.h);
        return size;
    }

    CComPtr<IOBGraphicUniverse> universe;
    std::vector<CComPtr<CTestObject>> objects;
    std::vector<std::string> drawLog;
    bool opened = false;
};

}  // namespace

TEST_F(GdiUniverse, OptionsAndTheCursorFace) {
    EXPECT_EQ(S_OK, universe->SetOption("System", "x"));
    EXPECT_EQ(S_OK, universe->SetOption("Background", ""));
    EXPECT_EQ(E_INVALIDARG, universe->SetOption("background", "x"));

    CComPtr<IOBCursorControl> cursor;
    ASSERT_EQ(S_OK, universe->QueryInterface(IID_IOBCursorControl, (void**)&cursor));
    int x = -1, y = -1;
    EXPECT_EQ(S_OK, cursor->GetCursorPos(&x, &y));
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
    EXPECT_EQ(E_NOTIMPL, cursor->SetCursorOpacity(100));
    CComPtr<IUnknown> back;
    EXPECT_EQ(S_OK, cursor->QueryInterface(IID_IUnknown, (void**)&back));
    EXPECT_EQ(static_cast<IUnknown*>(universe.p), back.p);
    void* other = nullptr;
    EXPECT_EQ(E_NOINTERFACE, universe->QueryInterface(IID_IOBGraphicObject, &other));
}

TEST_F(GdiUniverse, OpenMakesTheFullScreenWindow) {
    OpenAndStart();
    HWND window = nullptr;
    ASSERT_EQ(S_OK, universe->GetImpl((void**)&window));
    EXPECT_EQ(window, FindWindowW(L"GDI Application", L"GDI Application"));
    RECT rc = {};
    GetWindowRect(window, &rc);
    EXPECT_EQ(320, rc.right - rc.left);
    EXPECT_EQ(240, rc.bottom - rc.top);
    EXPECT_EQ((LONG)(WS_POPUP | WS_VISIBLE), GetWindowLongW(window, GWL_STYLE) & (WS_POPUP | WS_VISIBLE));
    int w = 0, h = 0;
    universe->GetScreenSize(&w, &h);
    EXPECT_EQ(320, w);
    EXPECT_EQ(240, h);

    // Alt+F4's close message does not take the window away.
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(window));
}

TEST_F(GdiUniverse, EqualDepthsDrawInTheOrderAddedAndHitTestsGoFromTheFront) {
    OpenAndStart();
    CTestObject* back = Add("back", 0.0f, {0, 0, 50, 50});
    CTestObject* first = Add("first", 1.0f, {0, 0, 50, 50});
    CTestObject* second = Add("second", 1.0f, {10, 10, 50, 50});
    CTestObject* front = Add("front", 2.0f, {100, 100, 10, 10});
    EXPECT_EQ(1, first->joins);
    // The test's and the universe's (and a cycle's for the time of a clock).
    EXPECT_TRUE(WaitUntil([&] { return first->References() == 2; }));

    drawLog.clear();
    ASSERT_TRUE(Redraw(front, {0, 0, 320, 240}));
    EXPECT_EQ((std::vector<std::string>{"back", "first", "second", "front"}), drawLog);

    CComPtr<IOBGraphicObject> found;
    ASSERT_EQ(S_OK, universe->FindObjectByPoint(20, 20, IID_IOBGraphicObject, (void**)&found));
    EXPECT_EQ(static_cast<IOBGraphicObject*>(second), found.p);
    CComPtr<IOBGraphicObject> next;
    ASSERT_EQ(S_OK, universe->FindNextObjectByPoint(20, 20, second, IID_IOBGraphicObject, (void**)&next));
    EXPECT_EQ(static_cast<IOBGraphicObject*>(first), next.p);
    CComPtr<IOBGraphicObject> last;
    ASSERT_EQ(S_OK, universe->FindNextObjectByPoint(20, 20, first, IID_IOBGraphicObject, (void**)&last));
    EXPECT_EQ(static_cast<IOBGraphicObject*>(back), last.p);
    void* none = nullptr;
    EXPECT_EQ(E_FAIL, universe->FindNextObjectByPoint(20, 20, back, IID_IOBGraphicObject, &none));
    // `after` not under the point.
    EXPECT_EQ(E_FAIL, universe->FindNextObjectByPoint(20, 20, front, IID_IOBGraphicObject, &none));
    // The right and bottom edges are outside.
    EXPECT_EQ(E_FAIL, universe->FindObjectByPoint(110, 105, IID_IOBGraphicObject, &none));
    EXPECT_EQ(E_FAIL, universe->FindObjectByPoint(105, 110, IID_IOBGraphicObject, &none));
    EXPECT_EQ(E_FAIL, universe->FindObjectByPoint(20, 20, IID_IOBCursorControl, &none));

    // A depth change places the object by its own depth again.
    EXPECT_EQ(S_OK, universe->DepthChanged(back, 5.0f));
    EXPECT_EQ(2, back->joins);
    EXPECT_EQ(1, back->leaves);
    EXPECT_EQ(E_FAIL, universe->RemoveObject(nullptr));
    EXPECT_EQ(E_FAIL, universe->AddObject(nullptr));
    EXPECT_EQ(S_OK, universe->RemoveObject(front));
    EXPECT_EQ(E_FAIL, universe->RemoveObject(front));
    EXPECT_EQ(E_FAIL, universe->DepthChanged(front, 1.0f));
    // The render thread may still hold it for a clock.
    EXPECT_TRUE(WaitUntil([&] { return front->References() == 1; }));

    // Close lets go of the rest.
    found = nullptr;
    next = nullptr;
    last = nullptr;
    universe->Stop();
    universe->Close();
    opened = false;
    EXPECT_EQ(1, first->References());
    EXPECT_EQ(1, first->leaves);
}

TEST_F(GdiUniverse, TwoInvalidationsAreDrawnAsOneBoundingRectangle) {
    OpenAndStart();
    CTestObject* object = Add("whole", 0.0f, {0, 0, 320, 240});
    ASSERT_TRUE(Redraw(object, {0, 0, 1, 1}));

    // Both come in while no cycle runs.
    universe->Stop();
    const int before = object->draws;
    SOBRect a = {10, 20, 30, 10}, b = {50, 5, 10, 10};
    universe->InvalidateRect(&a);
    universe->InvalidateRect(&b);
    universe->Start();
    ASSERT_TRUE(WaitUntil([&] { return object->draws > before; }));
    EXPECT_EQ((SOBRect{10, 5, 50, 25}), object->lastInvalid);
    // Only that rectangle of the back buffer is drawn.
    EXPECT_EQ(kRed, PixelAt(object->surface, 10, 5));
    EXPECT_EQ(kRed, PixelAt(object->surface, 59, 29));
    EXPECT_EQ(kNone, PixelAt(object->surface, 60, 29));
    EXPECT_EQ(kNone, PixelAt(object->surface, 100, 100));
    EXPECT_EQ((SOBRect{0, 0, 60, 30}), DrawnRect(object->surface));
}

TEST_F(GdiUniverse, DroppedFramesClockWithoutDrawingOrSleeping) {
    // A long cycle: the dropped ones must not wait for it.
    OpenAndStart(2000000);
    CTestObject* object = Add("whole", 0.0f, {0, 0, 320, 240});
    universe->Stop();
    // A cycle may have clocked it before the stop.
    const int before = object->clocks;
    universe->DropFrames(6);
    SOBRect rc = {0, 0, 8, 8};
    universe->InvalidateRect(&rc);
    const DWORD start = GetTickCount();
    universe->Start();
    ASSERT_TRUE(WaitUntil([&] { return object->clocks >= before + 6; }));
    EXPECT_LT(GetTickCount() - start, 6000u);
    // The invalidation made during the drop is drawn in the cycle after it.
    ASSERT_TRUE(WaitUntil([&] { return object->draws > 0; }));
    EXPECT_EQ(before + 7, object->clocksAtFirstDraw);
}

TEST_F(GdiUniverse, StartedWithoutAWindowTheCyclesOnlyClock) {
    universe->SetCycleTime(20000);
    CTestObject* object = Add("whole", 0.0f, {0, 0, 320, 240});
    SOBRect rc = {0, 0, 8, 8};
    universe->InvalidateRect(&rc);
    ASSERT_EQ(S_OK, universe->Start());
    opened = true;
    ASSERT_TRUE(WaitUntil([&] { return object->clocks >= 3; }));
    universe->Stop();
    EXPECT_EQ(0, object->draws);
}

TEST_F(GdiUniverse, TheBackgroundIsDrawnWhenTheWindowIsMade) {
    universe->SetOption("Background", kPicture);
    OpenAndStart();
    CTestObject* object = Add("corner", 0.0f, {0, 0, 1, 1}, kBlue);
    ASSERT_TRUE(Redraw(object, {0, 0, 1, 1}));
    // The 200 x 100 picture stretched over 320 x 240: red left, blue right.
    EXPECT_EQ(kRed, PixelAt(object->surface, 40, 200));
    EXPECT_EQ(kBlue, PixelAt(object->surface, 300, 10));
    // A later option does not change the window made.
    EXPECT_EQ(S_OK, universe->SetOption("Background", "no-such-picture.png"));
}

// Start binds the back buffer while the window thread may still be painting
// the new window from it: the binding waits, so the buffer keeps its pixels
// (a context another thread is using is refused under wine).
TEST_F(GdiUniverse, TheBackBufferIsBoundWhileTheNewWindowPaints) {
    for (int i = 0; i < 40; ++i) {
        universe = nullptr;
        ASSERT_EQ(S_OK, OBCreateGraphicUniverse(&universe));
        universe->SetOption("Background", kPicture);
        OpenAndStart();
        CTestObject* object = Add("corner", 0.0f, {0, 0, 1, 1}, kBlue);
        ASSERT_TRUE(Redraw(object, {0, 0, 1, 1}));
        void* pixels = nullptr;
        int pitch = 0;
        object->surface->Lock(&pixels, &pitch);
        object->surface->Unlock();
        ASSERT_NE(nullptr, pixels) << "start " << i;
        EXPECT_EQ(kRed, PixelAt(object->surface, 40, 200)) << "start " << i;
        objects.clear();
        universe->Stop();
        universe->Close();
        opened = false;
    }
}

TEST_F(GdiUniverse, TheFirstPresentedFrameIsStampedOnceIntoTheNamedFile) {
    test_support::TempDir folder;
    const std::string stamp = folder / "first-frame";
    MakeStamping(stamp);
    LARGE_INTEGER before;
    QueryPerformanceCounter(&before);
    OpenAndStart();
    CTestObject* object = Add("whole", 0.0f, {0, 0, 320, 240});
    ASSERT_TRUE(Redraw(object, {0, 0, 320, 240}));
    // The drawn frame is shown, then stamped.
    ASSERT_TRUE(WaitUntil([&] { return ReadLines(stamp).size() == 1; }));
    LARGE_INTEGER after;
    QueryPerformanceCounter(&after);
    const long long count = std::atoll(ReadLines(stamp)[0].c_str());
    EXPECT_GT(count, before.QuadPart);
    EXPECT_LE(count, after.QuadPart);

    // Later frames are shown too but stamp nothing.
    ASSERT_TRUE(DeleteFileA(stamp.c_str()));
    ASSERT_TRUE(Redraw(object, {0, 0, 8, 8}));
    ASSERT_TRUE(Redraw(object, {0, 0, 8, 8}));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(stamp.c_str()));
}

// The start-up waits for the first cycle before it runs the post-start-up
// script: by then that cycle's frame is in the window, whether it drew or
// only clocked, and a restart waits for its own first cycle.
TEST_F(GdiUniverse, WaitingForTheFirstCycleReturnsWithItsFrameShown) {
    CGDIGraphicUniverse* gdi = static_cast<CGDIGraphicUniverse*>(universe.p);
    // Not started: nothing to wait for.
    gdi->WaitForFirstCycle();

    test_support::TempDir folder;
    const std::string stamp = folder / "first-frame";
    MakeStamping(stamp);
    gdi = static_cast<CGDIGraphicUniverse*>(universe.p);
    ASSERT_EQ(S_OK, universe->Open(320, 240, 255));
    opened = true;
    universe->SetCycleTime(500000);
    CTestObject* object = Add("whole", 0.0f, {0, 0, 320, 240});
    SOBRect rc = {0, 0, 320, 240};
    universe->InvalidateRect(&rc);
    ASSERT_EQ(S_OK, universe->Start());
    gdi->WaitForFirstCycle();
    EXPECT_EQ(1, object->draws);
    EXPECT_EQ(1u, ReadLines(stamp).size());

    // Restarted with nothing to draw, and with its frames dropped.
    for (const DWORD dropped : {0u, 3u}) {
        SCOPED_TRACE(dropped);
        universe->Stop();
        const int clocks = object->clocks;
        universe->DropFrames(dropped);
        ASSERT_EQ(S_OK, universe->Start());
        gdi->WaitForFirstCycle();
        EXPECT_GT(object->clocks, clocks);
        EXPECT_EQ(1, object->draws);
    }
}

// The window's background picture serves the first request for that file
// (the wallpaper's) while the file is unchanged. The file is locked against
// reading meanwhile: only a picture not read again shows.
TEST_F(GdiUniverse, TheBackgroundPictureServesTheFirstRequestForItsUnchangedFile) {
    for (const bool touched : {false, true}) {
        SCOPED_TRACE(touched ? "file touched after the window was made" : "file unchanged");
        test_support::TempDir folder;
        const std::string copy = folder / "background.png";
        ASSERT_TRUE(CopyFileA(kPicture, copy.c_str(), FALSE));
        universe = nullptr;
        ASSERT_EQ(S_OK, OBCreateGraphicUniverse(&universe));
        universe->SetOption("Background", copy.c_str());
        OpenAndStart();
        if (touched) {
            HANDLE file = CreateFileA(copy.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                      nullptr);
            ASSERT_NE(INVALID_HANDLE_VALUE, file);
            FILETIME written;
            GetFileTime(file, nullptr, nullptr, &written);
            written.dwHighDateTime += 1;
            EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
            CloseHandle(file);
        }
        HANDLE lock = CreateFileA(copy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, lock);
        CComPtr<IOBGraphicSurface> first = FromFile(copy.c_str(), 320, 240);
        CComPtr<IOBGraphicSurface> second = FromFile(copy.c_str(), 320, 240);
        CloseHandle(lock);
        EXPECT_EQ(touched ? kNone : kRed, PixelAt(first, 40, 200));
        EXPECT_EQ(touched ? kNone : kBlue, PixelAt(first, 300, 10));
        // Served once: the second request read the locked file.
        EXPECT_EQ(kNone, PixelAt(second, 40, 200));
        universe->Stop();
        universe->Close();
        opened = false;
    }
}

// A picture from a file, at its own size, stretched or fitted, holds what a
// blend of the decoded picture onto a transparent surface of that size gives.
TEST_F(GdiUniverse, APictureFromAFileHasThePixelsOfItsBlendAtEverySize) {
    const std::string translucentFile = TestFile("windows/fixtures/theme/a_middle.png");
    const char* const kTranslucent = translucentFile.c_str();
    CComPtr<IOBGraphicSurface> own = FromFile(kTranslucent, 0, 0);
    ASSERT_TRUE(own);
    const SOBRect size = SizeOf(own);
    ASSERT_EQ((SOBRect{0, 0, 12, 12}), size);
    int translucent = 0;
    for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) {
            const int alpha = PixelAt(own, x, y).a;
            translucent += alpha > 0 && alpha < 255;
        }
    EXPECT_GT(translucent, 0);

    struct Case {
        const char* name;
        int w, h;
        BOOL keepProportions;
        SOBRect to;
    };
    const Case cases[] = {
        {"own size", 0, 0, FALSE, {0, 0, 12, 12}},   {"twice", 24, 24, FALSE, {0, 0, 24, 24}},
        {"smaller", 5, 7, FALSE, {0, 0, 5, 7}},       {"uneven", 31, 13, FALSE, {0, 0, 31, 13}},
        {"fitted", 40, 20, TRUE, {10, 0, 20, 20}},    {"screen", 1024, 768, FALSE, {0, 0, 1024, 768}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<IOBGraphicSurface> picture = FromFile(kTranslucent, c.w, c.h, c.keepProportions);
        ASSERT_TRUE(picture);
        const SOBRect made = SizeOf(picture);
        SOBSurfaceDescription desc = {EOBSurfaceDescription_Width | EOBSurfaceDescription_Height, made.w, made.h,
                                      EOBSurfacePixelFormat_ARGB};
        CComPtr<IOBGraphicSurface> blended;
        ASSERT_EQ(S_OK, universe->CreateSurface(&desc, &blended));
        blended->Clear(0, 0, 0, 0);
        blended->SetBlittingFlags(EOBBlit_BlendAlphaChannel);
        blended->StretchBlit(own, &size, &c.to);
        int differing = 0;
        for (int y = 0; y < made.h; ++y)
            for (int x = 0; x < made.w; ++x) {
                const Pixel got = PixelAt(picture, x, y), want = PixelAt(blended, x, y);
                if (!(got == want) && differing++ < 5) ADD_FAILURE() << x << ", " << y << ": " << got << " not " << want;
            }
        EXPECT_EQ(0, differing);
    }
}

TEST_F(GdiUniverse, SurfacesFromFilesFitTheirImages) {
    OpenAndStart();
    struct Case {
        const char* name;
        int w, h;
        BOOL keepProportions;
        SOBRect size, drawn;
    };
    const Case cases[] = {
        {"keep-proportions into a square", 100, 100, TRUE, {0, 0, 100, 100}, {0, 25, 100, 50}},
        {"stretched into a square", 100, 100, FALSE, {0, 0, 100, 100}, {0, 0, 100, 100}},
        {"the image's own size", 0, 0, FALSE, {0, 0, 200, 100}, {0, 0, 200, 100}},
        {"width of the image, height asked", 0, 50, FALSE, {0, 0, 200, 50}, {0, 0, 200, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CComPtr<IOBGraphicSurface> surface = FromFile(kPicture, c.w, c.h, c.keepProportions);
        ASSERT_TRUE(surface);
        EXPECT_EQ(c.size, SizeOf(surface));
        EXPECT_EQ(c.drawn, DrawnRect(surface));
    }
    CComPtr<IOBGraphicSurface> kept = FromFile(kPicture, 100, 100, TRUE);
    EXPECT_EQ(kRed, PixelAt(kept, 10, 50));
    EXPECT_EQ(kBlue, PixelAt(kept, 90, 50));

    // A file that cannot be read still gives the size asked, transparent.
    CComPtr<IOBGraphicSurface> missing = FromFile("no-such-picture.png", 40, 30);
    EXPECT_EQ((SOBRect{0, 0, 40, 30}), SizeOf(missing));
    EXPECT_EQ((SOBRect{0, 0, 0, 0}), DrawnRect(missing));

    // Without a width or height a surface shows nothing on a 1 x 1 bitmap.
    SOBSurfaceDescription desc = {EOBSurfaceDescription_Width | EOBSurfaceDescription_Height, 0, 10,
                                  EOBSurfacePixelFormat_ARGB};
    CComPtr<IOBGraphicSurface> empty;
    ASSERT_EQ(S_OK, universe->CreateSurface(&desc, &empty));
    EXPECT_EQ((SOBRect{0, 0, 1, 1}), SizeOf(empty));
    desc.width = 16;
    CComPtr<IOBGraphicSurface> fresh;
    ASSERT_EQ(S_OK, universe->CreateSurface(&desc, &fresh));
    EXPECT_EQ((SOBRect{0, 0, 16, 10}), SizeOf(fresh));
    EXPECT_EQ(kNone, PixelAt(fresh, 15, 9));

    CComPtr<IOBGraphicImageDecoder> decoder;
    ASSERT_EQ(S_OK, universe->CreateImageDecoder(kPicture, &decoder));
    SOBSurfaceDescription described = {};
    decoder->GetSurfaceDescription(&described);
    EXPECT_EQ(200, described.width);
    EXPECT_EQ(100, described.height);

    SOBFontDescription fontDesc = {EOBFontDescription_Height, 20};
    CComPtr<IOBGraphicFont> font;
    ASSERT_EQ(S_OK, universe->CreateFont("ignored.ttf", &fontDesc, &font));
    int height = 0;
    font->GetHeight(&height);
    EXPECT_GT(height, 15);
}

TEST_F(GdiUniverse, HttpAddressesAreDownloadedAsOneArgumentIntoAPrivateFolder) {
    OpenAndStart();
    wchar_t fixture[MAX_PATH] = L"";
    GetFullPathNameW(OBWiden(kPicture).c_str(), MAX_PATH, fixture, nullptr);
    // The stand-in's log goes into the temporary folder, not the sources.
    wchar_t temp[MAX_PATH] = L"";
    GetTempPathW(MAX_PATH, temp);
    const std::wstring logPath = std::wstring(temp) + L"tamboro-wget-args.log";
    DeleteFileW(logPath.c_str());
    SetEnvironmentVariableW(L"OB_WGET_FIXTURE", fixture);
    SetEnvironmentVariableW(L"OB_WGET_LOG", logPath.c_str());

    const char address[] = "http://example.test/a b\"c\\\\.png";
    CComPtr<IOBGraphicSurface> surface = FromFile(address, 0, 0);
    EXPECT_EQ((SOBRect{0, 0, 200, 100}), SizeOf(surface));
    EXPECT_EQ(kBlue, PixelAt(surface, 150, 50));

    const std::string args = ReadWholeFile(OBNarrow(logPath.c_str()));
    std::vector<std::string> lines;
    for (size_t at = 0, end; (end = args.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(args.substr(at, end - at));
    ASSERT_EQ(5u, lines.size()) << args;
    EXPECT_EQ("-T", lines[0]);
    EXPECT_EQ("1", lines[1]);
    EXPECT_EQ("-O", lines[2]);
    EXPECT_EQ(address, lines[4]);
    // The download's file and folder are gone again.
    const std::string file = lines[3];
    EXPECT_EQ(0u, file.rfind("c:\\tmp\\", 0)) << file;
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(OBWiden(file.c_str()).c_str()));
    const std::string folder = file.substr(0, file.rfind('\\'));
    EXPECT_NE("c:\\tmp", folder);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(OBWiden(folder.c_str()).c_str()));

    // Eight bytes or fewer are a file name, even "http://" ones.
    CComPtr<IOBGraphicSurface> shortName = FromFile("http://x", 10, 10);
    EXPECT_EQ((SOBRect{0, 0, 0, 0}), DrawnRect(shortName));
    EXPECT_EQ(args, ReadWholeFile(OBNarrow(logPath.c_str())));
    DeleteFileW(logPath.c_str());
}

TEST_F(GdiUniverse, WindowMessagesReachTheProviderAsRecords) {
    OpenAndStart();
    CComPtr<IOBInputProvider> provider;
    ASSERT_EQ(S_OK, OBCreateGraphicInputProvider(universe, &provider));
    CComPtr<IOBInputManager> manager;
    ASSERT_EQ(S_OK, OBCreateInputManager(&manager));
    manager->Open();
    RecordingConsumer consumer;
    manager->AddConsumer(&consumer, nullptr);
    provider->Open(manager);

    CComPtr<IOBCursorControl> cursor;
    universe->QueryInterface(IID_IOBCursorControl, (void**)&cursor);
    cursor->SetCursorPos(12, 34);
    HWND window = nullptr;
    universe->GetImpl((void**)&window);
    PostMessageW(window, WM_KEYDOWN, 'A', 0);
    // The display is shared with other programs: moves of its own pointer
    // over the window may come in too. Records are read up to the key's.
    for (int read = 0; read < 50 && (consumer.records.empty() || consumer.records.back()[0] != 'a'); ++read)
        ASSERT_EQ(S_OK, provider->ProcessInput());
    ASSERT_FALSE(consumer.records.empty());
    EXPECT_EQ('a', consumer.records.back()[0]);
    bool setPositionCame = false;
    for (size_t i = 0; i + 1 < consumer.records.size(); ++i) {
        SOBIPMouseEvent move;
        std::memcpy(&move, consumer.records[i].data(), sizeof move);
        EXPECT_EQ(EInputCode_MouseMove, move.type);
        setPositionCame = setPositionCame || (move.x == 12 && move.y == 34);
    }
    EXPECT_TRUE(setPositionCame) << "no move to the cursor's new position came before the key";

    provider->Close();
    manager->Close();
}
