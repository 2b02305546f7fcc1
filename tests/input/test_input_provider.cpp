// The DirectFB input provider on the dummy system: records posted through the
// pipe and DirectFB events posted into its buffer come back out of
// ProcessInput, through the input manager, as the right records.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

#include "input_support.h"
#include "ob_dfb_keyboard_input_provider.h"
#include "wait_until.h"

using namespace input_test;

namespace {

// One universe for all tests of this program; what a test changes on it, such as the cursor
// position, is still there for the next.
IOBGraphicUniverse* g_universe = nullptr;

// GoogleTest runs SetUp once before the first test and TearDown once after the last, so DirectFB
// is started a single time and not for each fixture.
class DummyUniverse : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_EQ(OBCreateGraphicUniverse(&g_universe), S_OK);
        g_universe->SetOption("System", "dummy");
        ASSERT_EQ(g_universe->Open(1024, 600, 0), S_OK);
    }
    void TearDown() override {
        g_universe->Close();
        g_universe->Release();
    }
};
// The initializer registers the environment before main runs the tests. GoogleTest takes ownership
// of the object, so it is not deleted here; the variable exists only to make the call happen.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new DummyUniverse);

// Wires a provider, an input manager and a recording consumer together: what a test posts into the
// provider travels through ProcessInput and the manager and ends up in consumer->records.
class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(OBCreateInputManager(&mgr), S_OK);
        mgr->Open();
        consumer = new CRecordingConsumer;
        // The fixture keeps a reference of its own, so the records can be read until TearDown
        // whatever the manager does with its consumers.
        consumer->AddRef();
        consumer->AttachInputManager(mgr);
        ASSERT_EQ(COBDfbKeyboardInputProvider::Create(g_universe, nullptr, &provider), S_OK);
        ASSERT_EQ(provider->Open(mgr), S_OK);
        // The universe is shared, so the cursor is brought back from wherever the test before left
        // it.
        SetCursor(0, 0);
    }
    // Taken down against the flow of the records: the provider first, as it hands them to the
    // manager, and the consumer last.
    void TearDown() override {
        provider->Close();
        provider->Release();
        mgr->Close();
        mgr->Release();
        consumer->Release();
    }

    // Runs ProcessInput while events are pending; returns the records the
    // consumer saw since the last call.
    std::vector<std::string> Drain() {
        while (provider->HasInput()) provider->ProcessInput();
        std::vector<std::string> records;
        // The swap leaves the consumer's list empty, so the next call returns new records only.
        records.swap(consumer->records);
        return records;
    }

    // EXPECT is used because an ASSERT cannot stand in a function that returns a value; a refused
    // record then simply gives an empty result.
    std::vector<std::string> Roundtrip(const std::string& record) {
        EXPECT_EQ(provider->PostInput(record.data()), S_OK) << "code " << Code(record);
        return Drain();
    }

    // Moves the cursor through the universe and not by an event, so no record comes of it.
    void SetCursor(int x, int y) {
        CComPtr<IOBCursorControl> cursor;
        ASSERT_EQ(g_universe->QueryInterface(IID_IOBCursorControl, reinterpret_cast<void**>(&cursor)), S_OK);
        cursor->SetCursorPos(x, y);
    }

    void PostRaw(const DFBEvent& ev) { ASSERT_EQ(provider->PostEvent(ev), S_OK); }

    static DFBEvent Input(DFBInputEventType type) {
        DFBEvent ev;
        // Zeroed throughout, so the event claims no valid field until a caller sets flags.
        memset(&ev, 0, sizeof(ev));
        ev.input.clazz = DFEC_INPUT;
        ev.input.type = type;
        return ev;
    }
    static DFBEvent Key(DFBInputDeviceKeySymbol symbol, DFBInputDeviceKeyIdentifier id = DIKI_UNKNOWN,
                        int modifiers = 0) {
        DFBEvent ev = Input(DIET_KEYPRESS);
        // DirectFB reads a field of an input event as valid only if its flag is set, so all three
        // filled in below are announced.
        ev.input.flags = (DFBInputEventFlags)(DIEF_KEYSYMBOL | DIEF_KEYID | DIEF_MODIFIERS);
        ev.input.key_symbol = symbol;
        ev.input.key_id = id;
        ev.input.modifiers = (DFBInputDeviceModifierMask)modifiers;
        return ev;
    }
    static DFBEvent Motion(DFBInputDeviceAxisIdentifier axis, int value, bool absolute, int extraFlags = 0) {
        DFBEvent ev = Input(DIET_AXISMOTION);
        // Absolute and relative values live in different fields, and the flag has to name the one
        // that is filled.
        ev.input.flags = (DFBInputEventFlags)((absolute ? DIEF_AXISABS : DIEF_AXISREL) | extraFlags);
        ev.input.axis = axis;
        if (absolute)
            ev.input.axisabs = value;
        else
            ev.input.axisrel = value;
        return ev;
    }

    // A button event of the left (or given) button at a time in milliseconds.
    void Button(bool press, uint32_t ms, int button = DIBI_LEFT) {
        DFBEvent ev = Input(press ? DIET_BUTTONPRESS : DIET_BUTTONRELEASE);
        ev.input.flags = (DFBInputEventFlags)(DIEF_TIMESTAMP | DIEF_BUTTONS);
        // Split as DirectFB keeps its times: 50300 ms become 50 seconds and 300000 microseconds.
        ev.input.timestamp.tv_sec = ms / 1000;
        ev.input.timestamp.tv_usec = (ms % 1000) * 1000;
        ev.input.button = (DFBInputDeviceButtonIdentifier)button;
        // The mask holds the buttons down after the event: left is bit 0 and gives 1, middle is
        // button 2 and gives 4, and a release leaves none.
        ev.input.buttons = (DFBInputDeviceButtonMask)(press ? 1 << button : 0);
        PostRaw(ev);
    }
    // Left press at (x, y) and time t, release at (x2, y2) and t + held.
    void Click(int x, int y, uint32_t t, int x2, int y2, uint32_t held) {
        SetCursor(x, y);
        Button(true, t);
        // The press has to be handled while the cursor is still at (x, y), since button records
        // take the position found then. The release is only posted; the caller's next Drain
        // handles it at (x2, y2).
        provider->ProcessInput();
        SetCursor(x2, y2);
        Button(false, t + held);
    }

    IOBInputManager* mgr = nullptr;
    CRecordingConsumer* consumer = nullptr;
    COBDfbKeyboardInputProvider* provider = nullptr;
};

// ---- keys, user events and characters through PostInput --------------------

TEST_F(ProviderTest, PostedKeyAndUserRecordsComeBackUnchanged) {
    // The forms differ in length: a key is code, modifiers and 0, its release has 255 in front,
    // the menu, notify and power codes carry no modifiers, and a user event has one byte of its
    // own. The comparison is byte by byte, so a lost modifier shows.
    const std::string cases[] = {
        Bytes({'a', 0, 0}),
        Bytes({9, EInputModifier_Shift, 0}),                            // Shift+Tab
        Bytes({255, 9, EInputModifier_Shift, 0}),                       // its release
        Bytes({13, EInputModifier_Control | EInputModifier_Alt, 0}),    // Enter
        Bytes({EInputCode_F5, EInputModifier_Control, 0}),
        Bytes({EInputCode_Backspace, 0, 0}),
        Bytes({EInputCode_Delete, 0, 0}),
        Bytes({255, EInputCode_Delete, 0, 0}),
        Bytes({EInputCode_Escape, 0, 0}),
        Bytes({EInputCode_CapsLock, 0, 0}),
        Bytes({EInputCode_Down, 0, 0}),
        Bytes({EInputCode_Mute, 0, 0}),
        Bytes({EInputCode_Custom7, 0, 0}),
        Bytes({EInputCode_Super, 0, 0}),
        Bytes({EInputCode_Custom11, 0, 0}),
        Bytes({EInputCode_Custom20, 0, 0}),
        Bytes({EInputCode_Custom29, 0, 0}),
        Bytes({EInputCode_Custom12, 0, 0}),
        Bytes({EInputCode_MainMenu, 0}),
        Bytes({EInputCode_Notify, 0}),
        Bytes({EInputCode_Power, 0}),
        Bytes({EInputCode_UserEvent, 0x42, 0}),
    };
    for (const std::string& record : cases) {
        const std::vector<std::string> got = Roundtrip(record);
        ASSERT_EQ(got.size(), 1u) << "code " << Code(record);
        EXPECT_EQ(got[0], record) << "code " << Code(record);
    }
}

TEST_F(ProviderTest, PostedUnicodeTextBecomesOneRecordPerCharacter) {
    // "aé€": one, two and three UTF-8 bytes.
    const std::vector<std::string> got = Roundtrip(Bytes({199, 'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0}));
    // The plain letter turns into an ordinary key record. The others keep the code 199, followed
    // by the UTF-8 bytes, the 0 that ends them, the modifiers and a last 0.
    const std::vector<std::string> want = {
        Bytes({'a', 0, 0}),
        Bytes({199, 0xC3, 0xA9, 0, 0, 0}),
        Bytes({199, 0xE2, 0x82, 0xAC, 0, 0, 0}),
    };
    EXPECT_EQ(got, want);
}

TEST_F(ProviderTest, RecordsWithoutDirectFBFormAreRefusedAndPostNothing) {
    SOBIPMouseEvent wheel{};
    wheel.type = EInputCode_Wheel;
    SOBIPMouseEvent dbl{};
    dbl.type = EInputCode_DoubleClick;
    SOBIPMouseEvent badButton{};
    badButton.type = EInputCode_MouseDown;
    // No button has this number, so the press cannot be turned into a DirectFB event.
    badButton.button = 99;
    const std::string cases[] = {
        std::string(reinterpret_cast<const char*>(&wheel), sizeof(wheel)),
        std::string(reinterpret_cast<const char*>(&dbl), sizeof(dbl)),
        std::string(reinterpret_cast<const char*>(&badButton), sizeof(badButton)),
        Bytes({201, 0, 0}),
        Bytes({255, 230, 0, 0}),
        Bytes({199, 0xC3, 0}),             // cut-off character
        Bytes({199, 0xFF, 0xFE, 0}),       // not UTF-8
        Bytes({199, 0xC0, 0xA9, 0}),       // overlong form
        Bytes({199, 0xED, 0xA0, 0x80, 0}), // a lone surrogate
        Bytes({199, 'a', 0xF0, 0x9F, 0x98, 0x80, 0}),  // beyond one UTF-16 unit: no key has it
    };
    for (const std::string& record : cases) {
        // A refusal covers the whole record: in the last case the 'a' before the four-byte
        // character could be posted by itself, yet nothing may be pending afterwards.
        EXPECT_EQ(provider->PostInput(record.data()), E_NOTIMPL) << "code " << Code(record);
        EXPECT_FALSE(provider->HasInput()) << "code " << Code(record);
    }
}

TEST_F(ProviderTest, UnterminatedUnicodeRecordIsNotReadPastItsLargestSize) {
    // The record fills the last bytes of a page; the next page is not mapped.
    const long page = sysconf(_SC_PAGESIZE);
    char* map = static_cast<char*>(mmap(nullptr, page * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(map, MAP_FAILED);
    // Any access to the second page now faults, so reading even one byte past the record ends the
    // test program.
    ASSERT_EQ(mprotect(map + page, page, PROT_NONE), 0);
    char* record = map + page - OB_INPUT_RECORD_MAX_SIZE;
    record[0] = (char)EInputCode_Unicode;
    // Filled to the last byte, the record has no 0 that would end its text.
    memset(record + 1, 'a', OB_INPUT_RECORD_MAX_SIZE - 1);

    EXPECT_EQ(provider->PostInput(record), E_NOTIMPL);
    EXPECT_FALSE(provider->HasInput());

    // The longest text that still ends inside the record is taken.
    record[OB_INPUT_RECORD_MAX_SIZE - 1] = 0;
    EXPECT_EQ(provider->PostInput(record), S_OK);
    // Of the 256 bytes one is the code and one the closing 0, which leaves 254 letters with a
    // record each.
    EXPECT_EQ(Drain().size(), (size_t)OB_INPUT_RECORD_MAX_SIZE - 2);
    munmap(map, page * 2);
}

// ---- DirectFB key events ----------------------------------------------------

TEST_F(ProviderTest, KeyEventsMapThroughTheCodeTable) {
    // Symbols of characters become UTF-8: 233 gives C3 A9 and 0x20AC gives E2 82 AC. A delete
    // symbol from the backspace key counts as backspace, so the key identifier has its say too.
    // Modifiers are control 1, alt 2 and shift 4, hence 3 for control with alt; the meta key has
    // no bit and is dropped.
    struct Case {
        DFBEvent ev;
        std::string want;  // empty: no record
    } cases[] = {
        {Key((DFBInputDeviceKeySymbol)233), Bytes({199, 0xC3, 0xA9, 0, 0, 0})},
        {Key((DFBInputDeviceKeySymbol)0x20AC, DIKI_UNKNOWN, DIMM_SHIFT), Bytes({199, 0xE2, 0x82, 0xAC, 0, 4, 0})},
        {Key(DIKS_DELETE, DIKI_BACKSPACE), Bytes({EInputCode_Backspace, 0, 0})},
        {Key(DIKS_DELETE, DIKI_DELETE), Bytes({EInputCode_Delete, 0, 0})},
        {Key(DIKS_BACKSPACE, DIKI_BACKSPACE), Bytes({EInputCode_Backspace, 0, 0})},
        {Key(DIKS_TAB, DIKI_TAB, DIMM_SHIFT | DIMM_META), Bytes({9, EInputModifier_Shift, 0})},
        {Key(DIKS_CURSOR_LEFT, DIKI_LEFT, DIMM_CONTROL | DIMM_ALT), Bytes({EInputCode_Left, 3, 0})},
        {Key(DIKS_F12), Bytes({EInputCode_F12, 0, 0})},
        {Key(DIKS_PLAYPAUSE), Bytes({EInputCode_PlayPause, 0, 0})},
        {Key(DIKS_CUSTOM0), Bytes({EInputCode_Custom0, 0, 0})},
        {Key(DIKS_NULL), ""},
        {Key(DIKS_CUSTOM13), ""},   // custom symbol without a code
        {Key(DIKS_HOME), ""},       // special symbol without a code
        {Key(DIKS_DEAD_GRAVE), ""},
    };
    for (const Case& c : cases) {
        Drain();
        PostRaw(c.ev);
        // Called directly and not through Drain, because the answer matters here: S_FALSE says
        // that an event was taken but gave no record.
        const HRESULT hr = provider->ProcessInput();
        if (c.want.empty()) {
            EXPECT_EQ(hr, S_FALSE) << "symbol " << c.ev.input.key_symbol;
            EXPECT_TRUE(consumer->records.empty()) << "symbol " << c.ev.input.key_symbol;
        } else {
            EXPECT_EQ(hr, S_OK) << "symbol " << c.ev.input.key_symbol;
            ASSERT_EQ(consumer->records.size(), 1u) << "symbol " << c.ev.input.key_symbol;
            EXPECT_EQ(consumer->records[0], c.want) << "symbol " << c.ev.input.key_symbol;
        }
    }
}

TEST_F(ProviderTest, KeyReleaseOfACharacterIsPrefixed) {
    DFBEvent ev = Key((DFBInputDeviceKeySymbol)233, DIKI_UNKNOWN, DIMM_ALT);
    ev.input.type = DIET_KEYRELEASE;
    PostRaw(ev);
    // The 255 stands before the complete character record, 199 included, and the 2 after the
    // text's 0 is the alt modifier.
    EXPECT_EQ(Drain(), std::vector<std::string>{Bytes({255, 199, 0xC3, 0xA9, 0, 2, 0})});
}

TEST_F(ProviderTest, UnknownUserEventTypeYieldsNoRecord) {
    DFBEvent ev;
    memset(&ev, 0, sizeof(ev));
    ev.user.clazz = DFEC_USER;
    ev.user.type = 4;
    PostRaw(ev);
    // The event is taken from the buffer all the same; it just does not reach the consumer.
    EXPECT_EQ(provider->ProcessInput(), S_FALSE);
    EXPECT_TRUE(consumer->records.empty());
}

// ---- pointer motion and buttons ---------------------------------------------

TEST_F(ProviderTest, PostedMoveGivesOneRecordAndMovesTheCursor) {
    SOBIPMouseEvent move{};
    move.type = EInputCode_MouseMove;
    move.x = 100;
    move.y = 200;
    const std::vector<std::string> got = Roundtrip(std::string(reinterpret_cast<const char*>(&move), sizeof(move)));
    ASSERT_EQ(got.size(), 1u);
    const SOBIPMouseEvent m = Mouse(got[0]);
    EXPECT_EQ(m.type, EInputCode_MouseMove);
    EXPECT_EQ(m.x, 100);
    EXPECT_EQ(m.y, 200);
    EXPECT_EQ(m.wheel, 0);

    // The record alone would not prove that the cursor moved, so the universe is asked as well.
    // Starting from -1 shows that the call wrote both values.
    CComPtr<IOBCursorControl> cursor;
    g_universe->QueryInterface(IID_IOBCursorControl, reinterpret_cast<void**>(&cursor));
    int x = -1, y = -1;
    cursor->GetCursorPos(&x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 200);
}

TEST_F(ProviderTest, PostedClickIsPressReleaseAndClickAtTheCursor) {
    SetCursor(321, 123);
    SOBIPMouseEvent click{};
    click.type = EInputCode_Click;
    click.x = 5;  // ignored: clicks happen where the cursor is
    click.y = 5;
    const std::vector<std::string> got = Roundtrip(std::string(reinterpret_cast<const char*>(&click), sizeof(click)));
    // One posted click gives three records: press and release come first, and the click is made
    // from them.
    ASSERT_EQ(Codes(got), (std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click}));
    for (const std::string& r : got) {
        EXPECT_EQ(Mouse(r).x, 321);
        EXPECT_EQ(Mouse(r).y, 123);
        EXPECT_EQ(Mouse(r).button, 0);
    }
    // buttonFlags tells what is still held after the event: bit 0 for left on the press, nothing
    // on the release.
    EXPECT_EQ(Mouse(got[0]).buttonFlags, 1u);
    EXPECT_EQ(Mouse(got[1]).buttonFlags, 0u);
}

TEST_F(ProviderTest, PostedRightButtonGivesNoClick) {
    SetCursor(50, 60);
    SOBIPMouseEvent down{};
    down.type = EInputCode_MouseDown;
    down.button = 1;
    // The right button is number 1, so its bit is 1 << 1 = 2.
    down.buttonFlags = 2;
    SOBIPMouseEvent up = down;
    up.type = EInputCode_MouseUp;
    up.buttonFlags = 0;
    ASSERT_EQ(provider->PostInput(reinterpret_cast<const char*>(&down)), S_OK);
    ASSERT_EQ(provider->PostInput(reinterpret_cast<const char*>(&up)), S_OK);
    const std::vector<std::string> got = Drain();
    // Clicks are made for the left button only, so the quick release at the same spot adds
    // nothing.
    ASSERT_EQ(Codes(got), (std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp}));
    EXPECT_EQ(Mouse(got[0]).button, 1);
    EXPECT_EQ(Mouse(got[0]).buttonFlags, 2u);
    EXPECT_EQ(Mouse(got[1]).button, 1);
    EXPECT_EQ(Mouse(got[1]).x, 50);
}

TEST_F(ProviderTest, PostedButtonFlagsKeepOnlyTheThreeButtons) {
    SOBIPMouseEvent down{};
    down.type = EInputCode_MouseDown;
    down.button = 2;
    down.buttonFlags = 0xFFFFFF7D;  // from outside: anything
    const std::vector<std::string> got = Roundtrip(std::string(reinterpret_cast<const char*>(&down), sizeof(down)));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Mouse(got[0]).button, 2);
    // The low byte 0x7D is 0111 1101 in binary. Its three lowest bits, 101, are left and middle
    // and make 5; all higher bits are dropped.
    EXPECT_EQ(Mouse(got[0]).buttonFlags, 5u);
}

TEST_F(ProviderTest, PendingMotionIsCoalescedIntoOneRecord) {
    PostRaw(Motion(DIAI_X, 10, true));
    PostRaw(Motion(DIAI_Y, 20, true));
    PostRaw(Motion(DIAI_X, 30, true));
    PostRaw(Key((DFBInputDeviceKeySymbol)'k'));
    PostRaw(Motion(DIAI_Y, 40, true));
    const std::vector<std::string> got = Drain();
    // Motion is merged only up to the next event of another kind, so the key keeps its place
    // between the two moves. In the first the later x of 30 replaces 10, and the second carries
    // that x on with its new y of 40.
    ASSERT_EQ(Codes(got), (std::vector<int>{EInputCode_MouseMove, 'k', EInputCode_MouseMove}));
    EXPECT_EQ(Mouse(got[0]).x, 30);
    EXPECT_EQ(Mouse(got[0]).y, 20);
    EXPECT_EQ(Mouse(got[2]).x, 30);
    EXPECT_EQ(Mouse(got[2]).y, 40);
}

TEST_F(ProviderTest, RelativeMotionIsClampedToTheScreen) {
    PostRaw(Motion(DIAI_X, 500, true));
    PostRaw(Motion(DIAI_Y, 300, true));
    Drain();
    // The screen is 1024 x 600, so positions end at 1023 and 599. The rows build on each other:
    // from (500, 300) the first stops at 1023, the second goes from there to 1023 - 20 = 1003 and
    // 300 + 10 = 310, the third stops at the origin and the last leaves it again.
    struct Case {
        int dx, dy, x, y;
    } cases[] = {
        {5000, 0, 1023, 300},
        {-20, 10, 1003, 310},
        {-5000, -5000, 0, 0},
        {7, 5000, 7, 599},
    };
    for (const Case& c : cases) {
        PostRaw(Motion(DIAI_X, c.dx, false));
        PostRaw(Motion(DIAI_Y, c.dy, false));
        const std::vector<std::string> got = Drain();
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(Mouse(got[0]).x, c.x) << c.dx << "," << c.dy;
        EXPECT_EQ(Mouse(got[0]).y, c.y) << c.dx << "," << c.dy;
    }
}

TEST_F(ProviderTest, WheelRecordCarriesTheZValueAndThePosition) {
    PostRaw(Motion(DIAI_X, 77, true));
    PostRaw(Motion(DIAI_Y, 88, true));
    Drain();
    PostRaw(Motion(DIAI_Z, 1, false));
    PostRaw(Motion(DIAI_Z, -2, false));
    const std::vector<std::string> got = Drain();
    // Unlike pointer motion, two pending wheel steps are not merged, so no step gets lost.
    ASSERT_EQ(Codes(got), (std::vector<int>{EInputCode_Wheel, EInputCode_Wheel}));
    EXPECT_EQ(Mouse(got[0]).wheel, 1);
    EXPECT_EQ(Mouse(got[1]).wheel, -2);
    EXPECT_EQ(Mouse(got[1]).x, 77);
    EXPECT_EQ(Mouse(got[1]).y, 88);
}

TEST_F(ProviderTest, MotionFollowedByMoreAndUnknownAxesYieldNoRecord) {
    // The flag announces that another event belongs to this one, so the record is held back until
    // the motion is complete.
    PostRaw(Motion(DIAI_X, 40, true, DIEF_FOLLOW));
    EXPECT_EQ(provider->ProcessInput(), S_FALSE);
    // An axis after Z has no meaning for the pointer and is taken without a record.
    PostRaw(Motion((DFBInputDeviceAxisIdentifier)(DIAI_Z + 1), 3, true));
    EXPECT_EQ(provider->ProcessInput(), S_FALSE);
    EXPECT_TRUE(consumer->records.empty());

    // The position of the event without a record still counts.
    PostRaw(Motion(DIAI_Y, 41, true));
    const std::vector<std::string> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(Mouse(got[0]).x, 40);
    EXPECT_EQ(Mouse(got[0]).y, 41);
}

// ---- click and double-click synthesis ---------------------------------------

TEST_F(ProviderTest, ClickNeedsAShortAndSmallPress) {
    // A click needs less than 200 ms and less than 20 pixels on each axis, whatever the direction:
    // 19 pixels and 199 ms still pass, while 20, -20 and 200 do not.
    struct Case {
        int dx, dy;
        uint32_t held;
        bool click;
    } cases[] = {
        {10, 0, 150, true}, {19, -19, 199, true}, {25, 0, 150, false},
        {0, 20, 100, false}, {0, 0, 200, false}, {-20, 0, 10, false},
    };
    uint32_t t = 100000;
    for (const Case& c : cases) {
        t += 10000;  // far apart: never a double click
        Click(300, 300, t, 300 + c.dx, 300 + c.dy, c.held);
        const std::vector<std::string> got = Drain();
        std::vector<int> want = {EInputCode_MouseDown, EInputCode_MouseUp};
        if (c.click) want.push_back(EInputCode_Click);
        ASSERT_EQ(Codes(got), want) << c.dx << "," << c.dy << " held " << c.held;
        EXPECT_EQ(Mouse(got[0]).x, 300);
        EXPECT_EQ(Mouse(got[1]).x, 300 + c.dx);
        EXPECT_EQ(Mouse(got[1]).y, 300 + c.dy);
        if (c.click) {
            // The click reports where the button went down.
            EXPECT_EQ(Mouse(got[2]).x, 300);
            EXPECT_EQ(Mouse(got[2]).y, 300);
            EXPECT_EQ(Mouse(got[2]).button, 0);
        }
    }
}

TEST_F(ProviderTest, TwoQuickClicksNearbyMakeADoubleClickAtTheFirst) {
    // This release is still pending when the second Click moves the cursor, and is handled with
    // the cursor at (104, 96). That is within the allowed distance, and the click still reports
    // (100, 100), where the button went down.
    Click(100, 100, 50000, 100, 100, 100);
    Click(104, 96, 50300, 104, 96, 150);  // released 350 ms after the first
    const std::vector<std::string> got = Drain();
    ASSERT_EQ(Codes(got), (std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click,
                                            EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click,
                                            EInputCode_DoubleClick}));
    EXPECT_EQ(Mouse(got[2]).x, 100);
    EXPECT_EQ(Mouse(got[5]).x, 104);
    EXPECT_EQ(Mouse(got[5]).y, 96);
    // The double click comes after the second click but carries the position of the first.
    EXPECT_EQ(Mouse(got[6]).x, 100);
    EXPECT_EQ(Mouse(got[6]).y, 100);
}

TEST_F(ProviderTest, DoubleClickNeedsCloseAndQuickClicks) {
    // The clicks may lie up to 4 pixels apart on each axis. Time runs from release to release,
    // which is gap + 100: 240 gives 340 ms and passes, 300 gives exactly 400 ms and is too late.
    struct Case {
        int dx, dy;
        uint32_t gap;  // from the first release to the second press
        bool dbl;
    } cases[] = {
        {4, 4, 200, true}, {-4, 0, 240, true}, {5, 0, 200, false}, {0, -5, 200, false}, {0, 0, 300, false},
    };
    uint32_t t = 200000;
    for (const Case& c : cases) {
        t += 10000;
        Click(500, 400, t, 500, 400, 50);
        Drain();
        // Second release at t + 50 + gap + 100: the double-click window is 400 ms.
        Click(500 + c.dx, 400 + c.dy, t + 50 + c.gap, 500 + c.dx, 400 + c.dy, 100);
        const std::vector<int> codes = Codes(Drain());
        std::vector<int> want = {EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click};
        if (c.dbl) want.push_back(EInputCode_DoubleClick);
        EXPECT_EQ(codes, want) << c.dx << "," << c.dy << " gap " << c.gap;
    }
}

TEST_F(ProviderTest, ThirdQuickClickPairsWithTheSecond) {
    Click(10, 10, 300000, 10, 10, 50);
    Drain();
    Click(12, 12, 300150, 12, 12, 50);
    Drain();
    Click(14, 14, 300300, 14, 14, 50);
    const std::vector<std::string> got = Drain();
    // A double click does not use up its second click: the third is 150 ms and 2 pixels from it
    // and makes another pair, reported at the second's (12, 12).
    ASSERT_EQ(Codes(got), (std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click,
                                            EInputCode_DoubleClick}));
    EXPECT_EQ(Mouse(got[3]).x, 12);
    EXPECT_EQ(Mouse(got[3]).y, 12);
}

TEST_F(ProviderTest, FirstClickNearTheOriginIsNoDoubleClick) {
    // Released at 150 ms and one pixel from the origin, this would pass as the second of a pair if
    // a zeroed position and time were taken for an earlier click.
    Click(1, 1, 100, 1, 1, 50);
    EXPECT_EQ(Codes(Drain()), (std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click}));
}

TEST_F(ProviderTest, DeclinedReleaseOrClickStopsTheSynthesis) {
    // The consumer answers S_NOT_CONSUMED for this code, its default refusal. A refused release
    // must not be followed by a click.
    consumer->declineCode = EInputCode_MouseUp;
    Click(200, 200, 400000, 200, 200, 50);
    EXPECT_EQ(Codes(Drain()), (std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp}));

    consumer->declineCode = EInputCode_Click;
    Click(600, 200, 410000, 600, 200, 50);
    Drain();
    // 150 ms after the first and at the same spot, so this would be a double click had the click
    // not been refused.
    Click(600, 200, 410150, 600, 200, 50);
    EXPECT_EQ(Codes(Drain()), (std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click}));

    // A plain "not taken" is no refusal: the click still follows.
    consumer->declineCode = EInputCode_MouseUp;
    consumer->declineAnswer = S_FALSE;
    Click(900, 200, 420000, 900, 200, 50);
    EXPECT_EQ(Codes(Drain()), (std::vector<int>{EInputCode_MouseDown, EInputCode_MouseUp, EInputCode_Click}));
}

// ---- waiting, closing and creation ------------------------------------------

TEST_F(ProviderTest, RecordPostedFromAnotherThreadWakesAWaitingReader) {
    std::future<HRESULT> reader = std::async(std::launch::async, [this] { return provider->ProcessInput(); });
    // Waits until the reader is inside ProcessInput; posting sooner would test a record that was
    // already there and not the waking.
    test_support::WaitUntil([&] { return provider->IsBusy() != FALSE; });
    EXPECT_TRUE(provider->IsBusy());
    ASSERT_EQ(provider->PostInput(Bytes({'z', 0, 0}).data()), S_OK);
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(reader.get(), S_OK);
    EXPECT_FALSE(provider->IsBusy());
    EXPECT_EQ(consumer->records, std::vector<std::string>{Bytes({'z', 0, 0})});
}

TEST_F(ProviderTest, ASecondReaderIsTurnedAwayWhileOneWaits) {
    std::future<HRESULT> first = std::async(std::launch::async, [this] { return provider->ProcessInput(); });
    test_support::WaitUntil([&] { return provider->IsBusy() != FALSE; });
    ASSERT_TRUE(provider->IsBusy());

    // Nothing is pending, so a second reader that was let in would block. Getting its answer
    // within the time limit is therefore the sign that it was turned away.
    std::future<HRESULT> second = std::async(std::launch::async, [this] { return provider->ProcessInput(); });
    const bool turnedAway = second.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(turnedAway) << "a second reader waited beside the first";
    if (turnedAway) {
        EXPECT_EQ(second.get(), E_FAIL);
    }
    EXPECT_TRUE(provider->IsBusy()) << "the first reader still waits";

    // The record goes to the reader that was let in.
    ASSERT_EQ(provider->PostInput(Bytes({'z', 0, 0}).data()), S_OK);
    if (!turnedAway) provider->PostInput(Bytes({'y', 0, 0}).data());  // frees the second reader
    ASSERT_EQ(first.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(first.get(), S_OK);
    EXPECT_FALSE(provider->IsBusy());
    EXPECT_EQ(consumer->records, std::vector<std::string>{Bytes({'z', 0, 0})});
}

TEST_F(ProviderTest, ASecondReaderWaitsUntilTheRecordBeforeIsDispatched) {
    // Two signals hold the handler in place: entered tells the test that 'a' is being handled, and
    // release lets the handler go on.
    std::promise<void> entered, release;
    std::shared_future<void> released = release.get_future().share();
    consumer->onRecord = [&](const std::string& record) {
        if (record[0] != 'a') return;
        entered.set_value();
        // The limit lets the handler return even if the test stops before it gives the signal.
        released.wait_for(std::chrono::seconds(30));
    };
    ASSERT_EQ(provider->PostInput(Bytes({'a', 0, 0}).data()), S_OK);
    ASSERT_EQ(provider->PostInput(Bytes({'b', 0, 0}).data()), S_OK);
    std::future<HRESULT> first = std::async(std::launch::async, [this] { return provider->ProcessInput(); });
    ASSERT_EQ(entered.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);

    // 'a' is still in its handler: taking 'b' now would hand it on first.
    EXPECT_EQ(provider->ProcessInput(), E_FAIL);
    release.set_value();
    ASSERT_EQ(first.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(first.get(), S_OK);
    // 'a' was kept by the first reader and 'b' is read only by this Drain, so the list shows the
    // order in which both were handed on.
    EXPECT_EQ(Drain(), (std::vector<std::string>{Bytes({'a', 0, 0}), Bytes({'b', 0, 0})}));
}

TEST_F(ProviderTest, AHandlerMayReadTheNextRecordItself) {
    // As a box shown from a key handler runs its own input loop.
    HRESULT inner = E_INVALIDARG;
    consumer->onRecord = [&](const std::string& record) {
        // This call comes from the thread that is dispatching 'a', and is let in for that reason;
        // from another thread it would get E_FAIL while the handler runs.
        if (record[0] == 'a') inner = provider->ProcessInput();
    };
    ASSERT_EQ(provider->PostInput(Bytes({'a', 0, 0}).data()), S_OK);
    ASSERT_EQ(provider->PostInput(Bytes({'b', 0, 0}).data()), S_OK);
    EXPECT_EQ(provider->ProcessInput(), S_OK);
    EXPECT_EQ(inner, S_OK);
    // The consumer keeps a record before it runs onRecord, so 'a' stands before the 'b' read
    // inside its handler.
    EXPECT_EQ(consumer->records, (std::vector<std::string>{Bytes({'a', 0, 0}), Bytes({'b', 0, 0})}));
}

TEST_F(ProviderTest, CloseWakesAWaitingReaderAndEndsReading) {
    std::future<HRESULT> reader = std::async(std::launch::async, [this] { return provider->ProcessInput(); });
    test_support::WaitUntil([&] { return provider->IsBusy() != FALSE; });
    // Called from this thread while the other one waits: the reader must come back with E_FAIL
    // instead of waiting for a record that can no longer come. TearDown closes the provider once
    // more, so a second Close has to be harmless.
    EXPECT_EQ(provider->Close(), S_OK);
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(reader.get(), E_FAIL);
    EXPECT_FALSE(provider->IsBusy());

    EXPECT_EQ(provider->ProcessInput(), E_FAIL);
    EXPECT_EQ(provider->PostInput(Bytes({'z', 0, 0}).data()), E_FAIL);
    EXPECT_FALSE(provider->HasInput());
}

TEST_F(ProviderTest, ClearInputDropsPendingEvents) {
    provider->PostInput(Bytes({'a', 0, 0}).data());
    provider->PostInput(Bytes({'b', 0, 0}).data());
    EXPECT_TRUE(provider->HasInput());
    // Both events are thrown away unread, so the consumer never sees them.
    EXPECT_EQ(provider->ClearInput(), S_OK);
    EXPECT_FALSE(provider->HasInput());
    char buffer[8];
    ULONG size = sizeof(buffer);
    EXPECT_EQ(provider->PeekInput(buffer, &size), E_NOTIMPL);
    EXPECT_EQ(provider->GetInput(buffer, &size), E_NOTIMPL);
}

TEST_F(ProviderTest, PipeAndProviderAreOneObject) {
    CComPtr<IOBInputPipe> pipe;
    CComPtr<IUnknown> unknown;
    ASSERT_EQ(provider->QueryInterface(IID_IOBInputPipe, reinterpret_cast<void**>(&pipe)), S_OK);
    ASSERT_EQ(pipe->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    // COM asks that an object answer with the same IUnknown pointer through whichever interface it
    // is asked. The provider has more than one interface base, and the cast names the one whose
    // address counts.
    EXPECT_EQ(static_cast<void*>(unknown.p), static_cast<void*>(static_cast<IOBInputProvider*>(provider)));
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(provider->QueryInterface(IID_IOBInputManager, &other), E_NOINTERFACE);
    EXPECT_EQ(other, reinterpret_cast<void*>(1));
}

// Matches the signature of the DirectFB call it replaces, so it can be put into a copy of the
// interface.
DFBResult FailingEventBuffer(IDirectFB*, DFBInputDeviceCapabilities, DFBBoolean, IDirectFBEventBuffer** out) {
    *out = nullptr;
    return DFB_NOSYSTEMMEMORY;
}

TEST(ProviderCreation, FailsWithoutAnEventBuffer) {
    IDirectFB* real = nullptr;
    ASSERT_EQ(g_universe->GetImpl(reinterpret_cast<void**>(&real)), S_OK);
    ASSERT_NE(real, nullptr);
    // A DirectFB interface is a plain struct of function pointers and a pointer to its state, so a
    // copy works on the same DirectFB while one entry is replaced. The original stays as it was
    // for the other tests.
    IDirectFB failing = *real;  // the real DirectFB with one call that fails
    failing.CreateInputEventBuffer = FailingEventBuffer;

    COBDfbKeyboardInputProvider* provider = reinterpret_cast<COBDfbKeyboardInputProvider*>(1);
    EXPECT_EQ(COBDfbKeyboardInputProvider::Create(g_universe, &failing, &provider), E_FAIL);
    // The out pointer is cleared on failure, so the marker put there before must be gone.
    EXPECT_EQ(provider, nullptr);
}

// The real primary layer, without a cursor position: some systems have none.
IDirectFB g_realDfb;
// Plain C functions have no place for captured state, so BlindLayer leaves the layer here for
// ReleaseRealLayer.
IDirectFBDisplayLayer* g_realLayer = nullptr;
IDirectFBDisplayLayer g_blindLayer;

DFBResult NoCursorPosition(IDirectFBDisplayLayer*, int*, int*) { return DFB_UNSUPPORTED; }
// A release arrives with the address of the copy, but the layer that DirectFB handed out is the
// one that has to be given back.
DirectResult ReleaseRealLayer(IDirectFBDisplayLayer*) { return g_realLayer->Release(g_realLayer); }

// Gets the layer from the real DirectFB and returns a copy whose cursor query fails, so a provider
// built on it has to follow the pointer by itself. An error of the real call is passed on with the
// out pointer unwritten.
DFBResult BlindLayer(IDirectFB*, DFBDisplayLayerID id, IDirectFBDisplayLayer** out) {
    DFBResult r = g_realDfb.GetDisplayLayer(&g_realDfb, id, &g_realLayer);
    if (r != DFB_OK) return r;
    g_blindLayer = *g_realLayer;  // works on the real layer's state
    g_blindLayer.GetCursorPosition = NoCursorPosition;
    g_blindLayer.Release = ReleaseRealLayer;
    *out = &g_blindLayer;
    return DFB_OK;
}

TEST_F(ProviderTest, WithoutALayerCursorThePointerIsTrackedFromMotion) {
    IDirectFB* real = nullptr;
    g_universe->GetImpl(reinterpret_cast<void**>(&real));
    g_realDfb = *real;
    IDirectFB blind = *real;
    blind.GetDisplayLayer = BlindLayer;
    COBDfbKeyboardInputProvider* own = nullptr;
    ASSERT_EQ(COBDfbKeyboardInputProvider::Create(g_universe, &blind, &own), S_OK);
    // Opened on the fixture's manager, so its records reach the same consumer.
    own->Open(mgr);
    SetCursor(500, 500);  // the layer is elsewhere

    DFBEvent ev = Motion(DIAI_X, 40, true);
    own->PostEvent(ev);
    ev = Motion(DIAI_Y, 50, true);
    own->PostEvent(ev);
    // The right button is used so that no click is added to the press and the release.
    for (bool press : {true, false}) {
        ev = Input(press ? DIET_BUTTONPRESS : DIET_BUTTONRELEASE);
        ev.input.button = DIBI_RIGHT;
        own->PostEvent(ev);
    }
    while (own->HasInput()) own->ProcessInput();
    ASSERT_EQ(Codes(consumer->records), (std::vector<int>{EInputCode_MouseMove, EInputCode_MouseDown, EInputCode_MouseUp}));
    for (const std::string& r : consumer->records) {
        // The buttons report the position put together from the two motions, not the (500, 500)
        // that the real layer would give.
        EXPECT_EQ(Mouse(r).x, 40);
        EXPECT_EQ(Mouse(r).y, 50);
    }
    own->Close();
    own->Release();
}

TEST(ProviderCreation, FailsOnAUniverseThatIsNotOpen) {
    IOBGraphicUniverse* closed = nullptr;
    ASSERT_EQ(OBCreateGraphicUniverse(&closed), S_OK);
    IOBInputProvider* provider = reinterpret_cast<IOBInputProvider*>(1);
    // Without Open the universe has no DirectFB to build an event buffer on, so creation fails and
    // the marker is replaced by null.
    EXPECT_EQ(OBCreateGraphicInputProvider(closed, &provider), E_FAIL);
    EXPECT_EQ(provider, nullptr);
    closed->Release();
}

TEST(ProviderCreation, FactoryHandsOutOneReference) {
    IOBInputProvider* provider = nullptr;
    ASSERT_EQ(OBCreateGraphicInputProvider(g_universe, &provider), S_OK);
    ASSERT_NE(provider, nullptr);
    // The count of 2 after one more AddRef shows that the factory handed out exactly one
    // reference.
    EXPECT_EQ(provider->AddRef(), 2u);
    EXPECT_EQ(provider->Release(), 1u);
    provider->Close();
    EXPECT_EQ(provider->Release(), 0u);
}

}  // namespace
