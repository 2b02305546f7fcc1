// The menu manager base: item layout, callbacks and GUI input filters, the
// global input filter's codes, cursor control, and Open/Close on the real
// universe with the DirectFB input provider and the input thread.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "OBInputCodes.h"
#include "menu_fakes.h"
#include "menu_test_support.h"
#include "ob_dfb_keyboard_input_provider.h"
#include "MenuManager/ob_wallpaper.h"
#include "stub_input_consumer.h"
#include "wait_until.h"

namespace {

// The start values mark an item that was never placed: alpha -1 is not a value the manager is
// expected to send, and set turns true only in SetDestination.
struct SPlace {
    int x = 0, y = 0, w = 0, h = 0, alpha = -1;
    BOOL focused = FALSE;
    bool set = false;
};

// A top-level item that records what the manager asks of it.
class CFakeItem final : public IOBXmbTopLevelItem {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBXmbTopLevelItem || iid == IID_IOBGraphicObject || iid == IID_IUnknown)
            return OBAnswerInterface<IOBXmbTopLevelItem>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT JoinUniverse(IOBGraphicUniverse*) override { return S_OK; }
    HRESULT LeaveUniverse() override { return S_OK; }
    float GetDepth() override { return 2.0f; }
    HRESULT Clock() override { return S_FALSE; }
    HRESULT Draw(IDirectFBSurface*, const DFBRectangle*) override { return S_OK; }
    HRESULT GetRect(DFBRectangle*) override { return S_OK; }
    HRESULT Open(IOBXmbGuiManager*) override { return S_OK; }
    HRESULT SetDestination(int x, int y, int w, int h, int alpha, BOOL focused) override {
        // Only the latest placement is kept, so a test that asks whether one particular call moved
        // the item has to reset this first.
        place = {x, y, w, h, alpha, focused, true};
        return S_OK;
    }
    HRESULT Activate() override { return Note('A'); }
    HRESULT Up() override { return Note('U'); }
    HRESULT Down() override { return Note('D'); }
    HRESULT Close() override { return Note('C'); }
    HRESULT DrawLabel(IDirectFBSurface*, const DFBRectangle*) override { return S_OK; }
    HRESULT SetPosition(int, int, int, int, int, BOOL) override { return S_OK; }
    HRESULT Fade(BOOL fadeOut) override { return Note(fadeOut ? 'F' : 'f'); }
    HRESULT SetCurrentSubItem(int) override { return S_OK; }

    SPlace place;
    // One letter per call, in order: A, U, D and C for Activate, Up, Down and Close, F for fading
    // out and f for fading in. Comparing the string checks order and number at once. Placements
    // are not noted here.
    std::string calls;

private:
    HRESULT Note(char c) {
        calls += c;
        return S_OK;
    }
    LONG m_nRef = 0;
};

class CGuiFilter final : public IOBGuiInputFilter {
public:
    explicit CGuiFilter(unsigned char swallow) : m_swallow(swallow) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBGuiInputFilter || iid == IID_IUnknown) return OBAnswerInterface<IOBGuiInputFilter>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT FilterInput(const char* record) override {
        ++seen;
        // S_OK swallows the record and S_FALSE lets it go on. The cast matters for codes above
        // 127: where char is signed they would read as negative and never equal the stored code.
        return (unsigned char)record[0] == m_swallow ? S_OK : S_FALSE;
    }
    LONG Count() const { return m_nRef; }
    int seen = 0;

private:
    // Starts at 0, so the first holder brings it to 1; the tests then read 2 while the manager
    // keeps the object as well.
    LONG m_nRef = 0;
    unsigned char m_swallow;
};

const char kMainMenu[] = {(char)EInputCode_MainMenu, 0};
const char kBack[] = {(char)EInputCode_Back, 0};
const char kNotify[] = {(char)EInputCode_Notify, 0};

// The manager's console part on a real input manager, without a screen.
class FilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Only the console is attached and no universe is opened. The filter is set first, so that
        // records dispatched through the input manager pass the manager's PreProcess.
        ASSERT_EQ(OBCreateInputManager(&input), S_OK);
        input->SetInputFilter(static_cast<IOBInputFilter*>(manager));
        manager->AttachInputManager(input);
    }
    void TearDown() override {
        // Both are raw pointers whose references belong to the fixture, so each needs its own
        // Release after Close.
        input->Close();
        input->Release();
        manager->Close();
        manager->Release();
    }
    IOBInputConsumer* Focused() {
        CComPtr<IOBInputConsumer> focused;
        input->GetFocusedConsumer(&focused);
        return focused;
    }
    // Members are built in declaration order, so the scratch folder exists before the manager is
    // created.
    CScratchFolder home{false};
    CTestMenuManager* manager = CTestMenuManager::Create();
    IOBInputManager* input = nullptr;
};

}  // namespace

TEST(MenuLayout, ItemsAreLaidOutAroundTheFocusedOne) {
    CTestMenuManager* manager = CTestMenuManager::Create();
    CComPtr<CFakeItem> items[4];
    for (auto& item : items) {
        item = new CFakeItem();
        ASSERT_EQ(manager->AddItem(item), S_OK);
    }
    EXPECT_EQ(manager->AddItem(nullptr), E_FAIL);

    const char right[] = {(char)EInputCode_Right, 0};
    manager->Process(right);  // focus 1
    // The focused item stands at x 186. Its neighbours are 147 away on either side (39 and 333),
    // and the next one is only 126 further, at 459.
    int expectedX[4] = {39, 186, 333, 459};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i]->place.x, expectedX[i]);
        EXPECT_EQ(items[i]->place.y, 170);
        EXPECT_EQ(items[i]->place.w, 108);
        EXPECT_EQ(items[i]->place.h, 120);
        EXPECT_EQ(items[i]->place.alpha, 255);
        EXPECT_EQ(items[i]->place.focused, i == 1 ? TRUE : FALSE);
    }

    manager->Process(right);  // focus 2
    // Wiping the records makes set show whether Activate(FALSE) itself moved an item.
    for (auto& item : items) item->place = SPlace();
    manager->Activate(FALSE);
    // Around the inactive menu the items shrink to two thirds (108x120 to 72x80, y 170 to 113) and
    // fade to alpha 0. The entry for item 2 is not compared, because the focused item must get no
    // new place at all.
    int inactiveX[4] = {-53, 35, 0, 212};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        if (i == 2) {
            EXPECT_FALSE(items[i]->place.set);
            continue;
        }
        EXPECT_EQ(items[i]->place.x, inactiveX[i]);
        EXPECT_EQ(items[i]->place.y, 113);
        EXPECT_EQ(items[i]->place.w, 72);
        EXPECT_EQ(items[i]->place.h, 80);
        EXPECT_EQ(items[i]->place.alpha, 0);
        EXPECT_FALSE(items[i]->place.focused);
    }
    manager->Activate(TRUE);
    EXPECT_EQ(items[2]->place.x, 186);

    // Past the last item the focus stays.
    manager->Process(right);
    // Focus goes from 2 to 3 and this second step changes nothing. Had it moved on to a fifth
    // place, item 3 would stand one step left, at 186 - 147 = 39.
    manager->Process(right);
    EXPECT_EQ(items[3]->place.x, 186);

    // Three records in one array, each a code and its zero, so record k starts at 2 * k. The
    // focused item answers 13 with Activate.
    const char keys[] = {13, 0, (char)EInputCode_Up, 0, (char)EInputCode_Down, 0};
    for (int k = 0; k < 3; ++k) manager->Process(keys + 2 * k);
    EXPECT_EQ(items[3]->calls, "AUD");

    manager->Close();
    // Close has to reach every item, not only the focused one, so each is searched for its own C.
    for (auto& item : items) EXPECT_NE(item->calls.find('C'), std::string::npos);
    manager->Release();
}

TEST(MenuLayout, CallbacksAndGuiFiltersAreKeptOnce) {
    CTestMenuManager* manager = CTestMenuManager::Create();
    CComPtr<CCallback> callback(new CCallback());
    EXPECT_EQ(manager->Advise(callback), S_OK);
    EXPECT_EQ(manager->Advise(callback), S_FALSE);
    // One reference is the test's holder and one the manager's. A count of 3 would mean that the
    // refused second Advise had kept a reference too.
    EXPECT_EQ(callback->Count(), 2);
    EXPECT_EQ(manager->PreProcess(kNotify), S_OK);
    EXPECT_EQ(callback->notified, 1);
    // The sum covers all three arguments of Notify, so 0 here means that this code passes zeros.
    EXPECT_EQ(callback->sum, 0u);
    EXPECT_EQ(manager->Unadvise(callback), S_OK);
    EXPECT_EQ(manager->Unadvise(callback), S_FALSE);
    EXPECT_EQ(callback->Count(), 1);

    // No record is sent in this test, so the code to swallow does not matter; only the
    // registration and its references are checked.
    CComPtr<CGuiFilter> filter(new CGuiFilter(0));
    EXPECT_EQ(manager->RemoveInputFilter(filter), S_FALSE);
    EXPECT_EQ(manager->AddInputFilter(filter), S_OK);
    EXPECT_EQ(manager->AddInputFilter(filter), S_FALSE);
    EXPECT_EQ(filter->Count(), 2);
    EXPECT_EQ(manager->RemoveInputFilter(filter), S_OK);
    EXPECT_EQ(filter->Count(), 1);
    manager->Release();
}

TEST_F(FilterTest, MainMenuPopsToTheConsoleUnlessAGuiFilterSwallowsIt) {
    CComPtr<CLeavingConsumer> top(new CLeavingConsumer());
    top->AttachInputManager(input);
    CComPtr<CGuiFilter> filter(new CGuiFilter(EInputCode_MainMenu));
    manager->AddInputFilter(filter);
    // Dispatching returns S_OK whether the filter swallows the record or the manager acts on it.
    // Only the focus and the consumer's counter tell the two apart, so both halves look at the
    // focus.
    EXPECT_EQ(OBDispatchInputRecord(input, kMainMenu), S_OK);
    EXPECT_EQ(filter->seen, 1);
    EXPECT_EQ(Focused(), static_cast<IOBInputConsumer*>(top.p));

    manager->RemoveInputFilter(filter);
    EXPECT_EQ(OBDispatchInputRecord(input, kMainMenu), S_OK);
    EXPECT_EQ(top->left, 1);
    EXPECT_EQ(Focused(), manager->ConsolePart());
}

TEST_F(FilterTest, BackAsksTheFocusedConsumerToLeaveButNeverTheConsole) {
    // First with the console alone: Back must neither remove it nor close the manager. Then with a
    // consumer above it, which is asked to leave. The result is S_FALSE both times, so the record
    // still goes on to whoever has the focus.
    EXPECT_EQ(manager->PreProcess(kBack), S_FALSE);
    EXPECT_EQ(Focused(), manager->ConsolePart());
    EXPECT_FALSE(manager->IsClosed());

    CComPtr<CLeavingConsumer> top(new CLeavingConsumer());
    top->AttachInputManager(input);
    EXPECT_EQ(manager->PreProcess(kBack), S_FALSE);
    EXPECT_EQ(top->left, 1);
    EXPECT_EQ(Focused(), manager->ConsolePart());
}

TEST_F(FilterTest, MouseMotionIsNotedAndPassedOn) {
    SOBIPMouseEvent move = {};
    move.type = EInputCode_MouseMove;
    move.x = 321;
    move.y = 123;
    EXPECT_EQ(manager->PreProcess(reinterpret_cast<const char*>(&move)), S_FALSE);
    int x = 0, y = 0;
    manager->GetCursorPos(&x, &y);
    EXPECT_EQ(x, 321);
    EXPECT_EQ(y, 123);
    // Other codes pass; the cursor codes are swallowed even without a universe.
    const char other[] = {'a', 0}, show[] = {(char)179, 0}, hide[] = {(char)180, 0};
    EXPECT_EQ(manager->PreProcess(other), S_FALSE);
    EXPECT_EQ(manager->PreProcess(show), S_OK);
    EXPECT_EQ(manager->PreProcess(hide), S_OK);
    EXPECT_EQ(manager->PostProcess(other), S_FALSE);
    // Moving the cursor and setting its opacity need a universe and fail here, although the cursor
    // codes above are still consumed.
    EXPECT_EQ(manager->SetCursorPos(1, 2), E_FAIL);
    EXPECT_EQ(manager->SetCursorOpacity(0), E_FAIL);
}

// ---- Opened on the universe ------------------------------------------------

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class OpenMenuManagerTest : public OpenManagerTest {};

bool WaitUntil(const std::function<bool()>& condition) { return test_support::WaitUntil(condition, 60); }

}  // namespace

TEST_F(OpenMenuManagerTest, OpenJoinsTheUniverseWithAWallpaperAndAttachesTheConsole) {
    OpenAt(1024, 600);
    CComPtr<IOBGraphicUniverse> joined;
    manager->GetUniverse(&joined);
    EXPECT_EQ(joined.p, universe);
    EXPECT_EQ(Focused(), manager->ConsolePart());
    EXPECT_FALSE(manager->IsClosed());
    // The same kind of call fails in the tests without a universe, so success here shows that the
    // manager reaches the cursor through the one it joined.
    EXPECT_EQ(manager->SetCursorPos(10, 10), S_OK);
    const char show[] = {(char)179, 0};
    EXPECT_EQ(manager->PreProcess(show), S_OK);

    // Fading out without the wallpaper keeps the wallpaper's target at 255.
    auto* wallpaper = dynamic_cast<COBWallpaper*>(manager->Wallpaper());
    ASSERT_NE(wallpaper, nullptr);
    CComPtr<CFakeItem> item(new CFakeItem());
    manager->AddItem(item);
    CComPtr<IOBGraphicObject> wallObject;
    wallpaper->QueryInterface(IID_IOBGraphicObject, reinterpret_cast<void**>(&wallObject));
    manager->Fade(TRUE, FALSE);
    // The fade advances with each Clock, so stepping it by hand avoids waiting. Ten steps would
    // show a drop in alpha if the wallpaper had been included by mistake.
    for (int i = 0; i < 10; ++i) wallObject->Clock();
    EXPECT_EQ(wallpaper->GetAlpha(), 255.0f);
    EXPECT_EQ(item->calls, "F");
    manager->Fade(TRUE, TRUE);  // no change: already faded
    EXPECT_EQ(item->calls, "F");
    // A second fade out is ignored while the menu is already faded, even when it now includes the
    // wallpaper. Fading in first is what lets the next call take effect, which gives "FfF".
    manager->Fade(FALSE, TRUE);
    manager->Fade(TRUE, TRUE);
    // Twenty steps are enough to finish the fade. The exact comparison with 0 needs it to end on
    // its target and not just come close.
    for (int i = 0; i < 20; ++i) wallObject->Clock();
    EXPECT_EQ(wallpaper->GetAlpha(), 0.0f);
    EXPECT_EQ(item->calls, "FfF");
}

TEST_F(OpenMenuManagerTest, PowerCodePostedThroughTheProviderRunsThePowerScriptAndEndsTheInputThread) {
    std::string marker = home.Path() + "/power-marker";
    // Set before the power script can be started, since a child process gets a copy of the
    // environment as it is at its start.
    setenv("TAMBORO_POWER_MARKER", marker.c_str(), 1);
    OpenAt(1024, 600);
    CComPtr<IOBInputProvider> provider;
    ASSERT_EQ(OBCreateGraphicInputProvider(universe, &provider), S_OK);
    // The provider is opened on the input manager and handed to the manager before Start, so the
    // input thread finds its source ready.
    provider->Open(input);
    manager->SetInputProvider(provider);
    manager->Register(Domain_InputProvider, provider);
    manager->Start();

    CComPtr<IOBInputPipe> pipe;
    ASSERT_EQ(provider->QueryInterface(IID_IOBInputPipe, reinterpret_cast<void**>(&pipe)), S_OK);
    const char power[] = {(char)EInputCode_Power, 0};
    // Posting only hands the record to the provider; it is the input thread that acts on it, hence
    // the wait below.
    ASSERT_EQ(pipe->PostInput(power), S_OK);

    ASSERT_TRUE(WaitUntil([&] { return manager->IsClosed() != FALSE; }));
    // Joining first means that the input thread has ended before the marker file and the consumer
    // count are read.
    EXPECT_EQ(manager->JoinInputThread(), S_OK);
    std::ifstream file(marker);
    std::stringstream content;
    content << file.rdbuf();
    EXPECT_EQ(content.str(), "power\n");
    // Starts at a number other than the expected one, so the 0 has to come from the call.
    ULONG consumers = 7;
    input->GetConsumerCount(&consumers);
    EXPECT_EQ(consumers, 0u);

    // The provider is closed and unregistered before TearDown closes the input manager and the
    // universe it was made from. The variable is removed so that later tests in this process do
    // not inherit it.
    provider->Close();
    manager->Unregister(Domain_InputProvider);
    unsetenv("TAMBORO_POWER_MARKER");
}
