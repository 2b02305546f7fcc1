// The modal message box on the dummy system with the real input provider:
// buttons and focus of a style, the layout from the sample theme, keys posted
// through the provider's pipe choosing a button, refused styles, and the
// modal loop that never reads input beside the input thread.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

#include "core_test_support.h"
#include "ob_dfb_keyboard_input_provider.h"

using namespace core_test;

namespace {

const ETavletMessageBoxStyle kYesNoCancelSecond = (ETavletMessageBoxStyle)(ETMBStyle_YesNoCancel | ETMBStyle_DefaultButton2);

// Delegates to the real provider and counts the reads of others than the
// input thread. While the
// stand-in input thread runs, the provider reports itself busy throughout,
// as a provider does whose input thread never lets go of it.
class CWatchedProvider final : public IOBInputProvider {
public:
    explicit CWatchedProvider(IOBInputProvider* real) : m_real(real) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBInputProvider || iid == IID_IUnknown) return OBAnswerInterface<IOBInputProvider>(this, out);
        return m_real->QueryInterface(iid, out);
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT Open(IOBInputManager* mgr) override { return m_real->Open(mgr); }
    HRESULT Close() override { return m_real->Close(); }
    // What the message box calls.
    HRESULT ProcessInput() override {
        ++othersReading;
        return m_real->ProcessInput();
    }
    // What the stand-in input thread calls.
    HRESULT ProcessOnInputThread() { return m_real->ProcessInput(); }
    BOOL IsBusy() override { return inputThreadRuns || m_real->IsBusy(); }

    std::atomic<int> othersReading{0};
    std::atomic<bool> inputThreadRuns{false};
    LONG m_nRef = 0;

private:
    CComPtr<IOBInputProvider> m_real;
};

class MessageBoxTest : public CoreTest {
protected:
    void SetUp() override {
        Open();
        ASSERT_EQ(OBCreateGraphicInputProvider(universe, &provider), S_OK);
        ASSERT_EQ(provider->Open(input), S_OK);
        ASSERT_EQ(provider->QueryInterface(IID_IOBInputPipe, reinterpret_cast<void**>(&pipe)), S_OK);
        manager->Register(Domain_InputProvider, provider);
    }
    void TearDown() override {
        if (box.joinable()) box.join();
        if (inputThread.joinable()) StopInputThread();
        manager->Unregister(Domain_InputProvider);
        pipe->Release();
        provider->Close();
        provider->Release();
    }

    // Shows a box on its own thread, as the shell's task thread does.
    void Show(DWORD style, const char* text = "Restore the system to its factory state?") {
        box = std::thread([=] {
            result = ETMBResult_Abort;
            hr = OBMessageBoxTavlet(manager, "Question", text, (ETavletMessageBoxStyle)style, nullptr, &result);
        });
    }

    // The dialog once it is shown with the focus on its default button.
    CComPtr<ITavlet> Dialog() {
        CComPtr<ITavlet> dialog;
        WaitFor([&] {
            CComPtr<ITavlet> backdrop = At(2, 2);
            CComPtr<ITavlet> d, focused;
            if (!backdrop || NameOf(backdrop) != "MessageBox" || FAILED(backdrop->GetChildById(0, &d)) ||
                FAILED(d->GetFocusedCtrl(&focused)) || !focused)
                return false;
            const DWORD style = StyleOf(d);
            if (!(style & ETavletStyle_Visible) || !(style & ETavletStyle_Focused)) return false;
            dialog = d;
            return true;
        });
        return dialog;
    }

    DWORD FocusedId(ITavlet* dialog) {
        CComPtr<ITavlet> focused;
        DWORD id = 0xFFFF;
        if (SUCCEEDED(dialog->GetFocusedCtrl(&focused)) && focused) focused->GetCtrlId(&id);
        return id;
    }

    void Post(std::initializer_list<int> keys) {
        for (int key : keys) {
            const char record[3] = {(char)key, 0, 0};
            ASSERT_EQ(pipe->PostInput(record), S_OK);
        }
    }

    ETavletMessageBoxResult Finish() {
        box.join();
        EXPECT_EQ(hr, S_OK);
        EXPECT_EQ(At(2, 2).p, nullptr) << "the box is gone when the caller gets the result";
        return result;
    }

    // Puts a watched provider in the real one's place and reads it on a
    // stand-in input thread until StopInputThread.
    void StartInputThread() {
        watched = new CWatchedProvider(provider);
        manager->Unregister(Domain_InputProvider);
        manager->Register(Domain_InputProvider, watched);
        watched->inputThreadRuns = true;
        inputThread = std::thread([this] {
            while (!stopInput) watched->ProcessOnInputThread();
        });
    }
    void StopInputThread() {
        stopInput = true;
        Post({EInputCode_Left});  // wakes the input thread
        inputThread.join();
        watched->inputThreadRuns = false;
    }

    IOBInputProvider* provider = nullptr;
    IOBInputPipe* pipe = nullptr;
    CComPtr<CWatchedProvider> watched;
    std::thread inputThread;
    std::atomic<bool> stopInput{false};
    std::thread box;
    ETavletMessageBoxResult result = ETMBResult_Abort;
    HRESULT hr = E_NOTIMPL;
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A binary PPM: width, height and the RGB bytes after the header.
struct SPpm {
    int width = 0, height = 0;
    std::string rgb;
};

SPpm ParsePpm(const std::string& bytes) {
    SPpm ppm;
    int maxValue = 0, consumed = 0;
    if (sscanf(bytes.c_str(), "P6 %d %d %d%n", &ppm.width, &ppm.height, &maxValue, &consumed) == 3)
        ppm.rgb = bytes.substr((size_t)consumed + 1);
    return ppm;
}

// A rectangle of a surface as a binary PPM (the colour bytes as stored).
std::string DumpPpm(IDirectFBSurface* surface, const DFBRectangle& rc) {
    std::string ppm = "P6\n" + std::to_string(rc.w) + " " + std::to_string(rc.h) + "\n255\n";
    void* data = nullptr;
    int pitch = 0;
    if (surface->Lock(surface, DSLF_READ, &data, &pitch) != DFB_OK) return std::string();
    for (int y = rc.y; y < rc.y + rc.h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(data) + y * pitch);
        for (int x = rc.x; x < rc.x + rc.w; ++x) {
            ppm += (char)(row[x] >> 16);
            ppm += (char)(row[x] >> 8);
            ppm += (char)row[x];
        }
    }
    surface->Unlock(surface);
    return ppm;
}

// Pixels of two same-sized dumps whose colours differ by more than
// anti-aliased text may round to.
size_t DifferingPixels(const SPpm& got, const SPpm& want) {
    size_t off = 0;
    for (size_t i = 0; i + 2 < got.rgb.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            if (abs((unsigned char)got.rgb[i + c] - (unsigned char)want.rgb[i + c]) > 24) {
                ++off;
                break;
            }
        }
    }
    return off;
}

// Dumps a rectangle of a surface and compares it with the reference PPM of
// that name; TAMBORO_UPDATE_REFERENCES=1 writes the reference instead. The
// box's thread may still be finishing its last redraw: the dump is taken
// again until it matches or time runs out.
void ExpectMatchesReference(IDirectFBSurface* surface, const DFBRectangle& rc, const std::string& name) {
    const std::string reference = std::string(TAVLET_REFERENCE_DIR) + "/" + name + ".ppm";
    const char* update = getenv("TAMBORO_UPDATE_REFERENCES");
    if (update && strcmp(update, "1") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::ofstream(reference, std::ios::binary) << DumpPpm(surface, rc);
        GTEST_SKIP() << "reference written: " << reference;
    }
    const SPpm want = ParsePpm(ReadFile(reference));
    ASSERT_GT(want.width, 0) << "no reference " << reference;
    const size_t allowed = want.rgb.size() / 3 / 200;
    SPpm got;
    size_t off = 0;
    WaitFor([&] {
        got = ParsePpm(DumpPpm(surface, rc));
        if (got.width != want.width || got.height != want.height || got.rgb.size() != want.rgb.size()) return false;
        off = DifferingPixels(got, want);
        return off <= allowed;
    });
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_EQ(got.rgb.size(), want.rgb.size());
    EXPECT_LE(off, allowed) << off << " pixels differ from " << reference;
}

}  // namespace

TEST_F(MessageBoxTest, YesNoCancelWithTheSecondDefaultShowsThreeButtonsAndRightReturnChoosesCancel) {
    Show(kYesNoCancelSecond);
    CComPtr<ITavlet> dialog = Dialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(NameOf(dialog), "Question");
    const char* labels[] = {"Yes", "No", "Cancel"};
    int lastX = -1;
    for (DWORD id = ETMBResult_Yes; id <= ETMBResult_Cancel; ++id) {
        CComPtr<ITavlet> button;
        ASSERT_EQ(dialog->GetChildById(id, &button), S_OK) << id;
        EXPECT_EQ(NameOf(button), labels[id - 1]);
        int x, y, alpha;
        float scale;
        button->GetPosition(&x, &y, &scale, &alpha);
        EXPECT_GT(x, lastX) << "left to right";
        lastX = x;
    }
    EXPECT_EQ(FocusedId(dialog), (DWORD)ETMBResult_No);

    CComPtr<ITavlet> backdrop;
    dialog->GetParent(&backdrop);
    DFBRectangle rc;
    CComPtr<IOBGraphicObject> object;
    dialog->QueryInterface(IID_IOBGraphicObject, reinterpret_cast<void**>(&object));
    object->GetRect(&rc);
    ExpectMatchesReference(CTavlet::FromTavlet(backdrop)->m_surface, rc, "messagebox_yes_no_cancel");

    Post({EInputCode_Right, 13});
    EXPECT_EQ(Finish(), ETMBResult_Cancel);
}

TEST_F(MessageBoxTest, TheLayoutFollowsTheThemeAndIsCentredOnTheScreen) {
    // An empty text: the client area holds only the buttons and the gaps.
    Show(ETMBStyle_OkCancel, "");
    CComPtr<ITavlet> dialog = Dialog();
    ASSERT_TRUE(dialog);
    DFBRectangle client;
    dialog->GetClientRect(&client);
    const int cw = CTavlet::UnscaleX(client.w), ch = CTavlet::UnscaleY(client.h);
    EXPECT_EQ(ch, 66 + 34);
    int x, y, w, h, alpha;
    float scale;
    dialog->GetPosition(&x, &y, &scale, &alpha);
    dialog->GetSize(&w, &h);
    EXPECT_EQ(w, 400) << "the sample theme's width";
    EXPECT_EQ(x, 512 - w / 2);
    EXPECT_EQ(y, 300 - h / 2);
    // Right-aligned 113 x 34 buttons, 10 apart and 10 from the edges.
    const int expectedX[] = {cw - 2 * 123, cw - 123};
    // The OK button shares identifier 0 with the text: take the children in
    // order (text first).
    std::vector<ITavlet*> children = CTavlet::FromTavlet(dialog)->m_vxChildren;
    ASSERT_EQ(children.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        ITavlet* button = children[i + 1];
        DWORD id = 99;
        button->GetCtrlId(&id);
        EXPECT_EQ(id, (DWORD)(i == 0 ? ETMBResult_Ok : ETMBResult_Cancel));
        int bx, by, bw, bh;
        button->GetPosition(&bx, &by, &scale, &alpha);
        button->GetSize(&bw, &bh);
        EXPECT_EQ(bx, expectedX[i]);
        EXPECT_EQ(by, ch - 34 - 10);
        EXPECT_EQ(std::make_pair(bw, bh), std::make_pair(113, 34));
    }
    EXPECT_EQ(FocusedId(dialog), (DWORD)ETMBResult_Ok);
    Post({13});
    EXPECT_EQ(Finish(), ETMBResult_Ok);
}

TEST_F(MessageBoxTest, ArrowsMoveTheFocusWithoutWrapping) {
    struct Case {
        DWORD style;
        std::initializer_list<int> keys;
        ETavletMessageBoxResult result;
    } cases[] = {
        // Left on the first button stays there, so Right reaches the second.
        {ETMBStyle_AbortRetryIgnore, {EInputCode_Left, EInputCode_Right, 13}, ETMBResult_Retry},
        // Right on the last button stays there, so Left reaches the second.
        {ETMBStyle_AbortRetryIgnore | ETMBStyle_DefaultButton3, {EInputCode_Down, EInputCode_Up, 13}, ETMBResult_Retry},
        {ETMBStyle_RetryCancel | ETMBStyle_DefaultButton2, {' '}, ETMBResult_Cancel},
        {ETMBStyle_YesNo, {EInputCode_Escape, EInputCode_Down, 13}, ETMBResult_No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Show(c.style);
        ASSERT_TRUE(Dialog());
        Post(c.keys);
        EXPECT_EQ(Finish(), c.result);
    }
}

TEST_F(MessageBoxTest, ThemeSizesAtTheEndsOfTheirRangeStillGiveABoxThatCloses) {
    struct Case {
        const char* size;
        const char* buttonSize;
        const char* align;
    } cases[] = {
        {"400,2147483647", "113,34", "right"},
        {"400,260", "2147483647,2147483647", "left"},
        {"400,260", "2147483647,34", "center"},
        {"-2147483648,260", "-2147483648,34", "center"},
    };
    CComPtr<IXmlElement> entry;
    ASSERT_EQ(theme->GetCustomTheme("MessageBoxes", &entry), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.size) + " " + c.buttonSize + " " + c.align);
        entry->SetAttribute("size", c.size);
        entry->SetAttribute("buttonSize", c.buttonSize);
        entry->SetAttribute("buttonAlign", c.align);
        Show(ETMBStyle_OkCancel, "Huge");
        // Whatever the layout, Return chooses the default button once the
        // box has taken the keys.
        ASSERT_TRUE(WaitFor([&] {
            CComPtr<ITavlet> backdrop = At(2, 2);
            return backdrop && NameOf(backdrop) == "MessageBox";
        }));
        // One key only: the pipe keeps it until the box reads it, and a key
        // left over would close the next case's box before it is seen.
        Post({13});
        EXPECT_TRUE(WaitFor([&] { return !At(2, 2); }));
        EXPECT_EQ(Finish(), ETMBResult_Ok);
    }
}

TEST_F(MessageBoxTest, StylesWithoutAWorkingButtonAreRefused) {
    const DWORD styles[] = {6, 0xF, ETMBStyle_Ok | ETMBStyle_DefaultButton2, ETMBStyle_YesNo | ETMBStyle_DefaultButton3,
                            ETMBStyle_YesNoCancel | ETMBStyle_DefaultButton4, ETMBStyle_RetryCancel | 0xF00};
    for (DWORD style : styles) {
        SCOPED_TRACE(style);
        ETavletMessageBoxResult r = ETMBResult_Retry;
        EXPECT_EQ(OBMessageBoxTavlet(manager, "t", "m", (ETavletMessageBoxStyle)style, nullptr, &r), E_INVALIDARG);
        EXPECT_EQ(r, ETMBResult_Retry) << "the result is left alone";
        EXPECT_EQ(At(2, 2).p, nullptr) << "no box was shown";
    }
}

TEST_F(MessageBoxTest, WhileTheInputThreadReadsTheBoxNeverReadsBesideIt) {
    StartInputThread();
    Show(kYesNoCancelSecond);
    ASSERT_TRUE(Dialog());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Post({EInputCode_Right, 13});
    EXPECT_EQ(Finish(), ETMBResult_Cancel) << "the input thread dispatched the keys";
    EXPECT_EQ(watched->othersReading, 0);
}

TEST_F(MessageBoxTest, AChoiceOnTheInputThreadHasTakenTheBoxAwayWhenTheCallerGetsTheResult) {
    StartInputThread();
    Show(kYesNoCancelSecond);
    CComPtr<ITavlet> dialog = Dialog();
    ASSERT_TRUE(dialog);
    // The input thread's destroy of the box waits for this thread's busy
    // mark on the dialog: after the dialog has told the box it goes, before
    // the backdrop leaves the screen.
    std::unique_ptr<CTavlet, void (*)(CTavlet*)> busy(CTavlet::FromTavlet(dialog), [](CTavlet* t) { t->BusyLeave(); });
    busy->BusyEnter();
    Post({EInputCode_Right, 13});
    ASSERT_TRUE(WaitFor([&] { return (StyleOf(dialog) & ETavletStyle_Destroyed) != 0; }));

    std::atomic<bool> returned{false};
    bool goneOnReturn = false;
    std::thread caller([&] {
        box.join();
        goneOnReturn = !At(2, 2);
        returned = true;
    });
    // The box's own loop sees the dialog gone within one pause of its loop;
    // it must not give the result while the backdrop is still shown.
    EXPECT_FALSE(test_support::WaitUntil([&] { return returned.load(); }, 2));
    busy.reset();
    caller.join();
    EXPECT_TRUE(goneOnReturn) << "the box is gone when the caller gets the result";
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(result, ETMBResult_Cancel);
}

TEST_F(MessageBoxTest, ABoxEndsWithCancelWhenThereIsNoProviderOrItCloses) {
    manager->Unregister(Domain_InputProvider);
    ETavletMessageBoxResult r = ETMBResult_Ok;
    EXPECT_EQ(OBMessageBoxTavlet(manager, "t", "m", ETMBStyle_YesNo, nullptr, &r), S_OK);
    EXPECT_EQ(r, ETMBResult_Cancel);
    EXPECT_EQ(At(2, 2).p, nullptr);

    manager->Register(Domain_InputProvider, provider);
    Show(ETMBStyle_YesNo);
    ASSERT_TRUE(Dialog());
    provider->Close();
    manager->Unregister(Domain_InputProvider);
    EXPECT_EQ(Finish(), ETMBResult_Cancel);
}
