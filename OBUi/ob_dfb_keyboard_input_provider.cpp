/*
 * Translates DirectFB events into the shell's input records and sends them to the input manager,
 * and turns posted records back into DirectFB events. ProcessInput waits for one event, a
 * Translate method fills an SRecord, and Dispatch sends it, followed by the click records that a
 * left release may earn. PostInput goes the other way: it only queues events, which a later
 * ProcessInput reads like those of a device. The pointer position and the last press and click
 * carry over from event to event. m_mutex guards the held interfaces against ReleaseAll, while the
 * busy and quit flags let Close wait for a reader.
 */
#include "ob_dfb_keyboard_input_provider.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Key symbols that have a code of their own. DIKS_DELETE is told apart by its
// key identifier and is not listed.
struct SKeyCode {
    DFBInputDeviceKeySymbol symbol;
    uint8_t code;
};

// Read in both directions: TranslateKey looks up the symbol, PostKey the code. Both loops run to
// the end, so of two rows with the same key the later one would win.
const SKeyCode kKeyCodes[] = {
    {DIKS_CONTROL, EInputCode_Control},
    {DIKS_ALT, EInputCode_Alt},
    {DIKS_SHIFT, EInputCode_Shift},
    {DIKS_CAPS_LOCK, EInputCode_CapsLock},
    {DIKS_BACKSPACE, EInputCode_Backspace},
    {DIKS_F1, EInputCode_F1},
    {DIKS_F2, EInputCode_F2},
    {DIKS_F3, EInputCode_F3},
    {DIKS_F4, EInputCode_F4},
    {DIKS_F5, EInputCode_F5},
    {DIKS_F6, EInputCode_F6},
    {DIKS_F7, EInputCode_F7},
    {DIKS_F8, EInputCode_F8},
    {DIKS_F9, EInputCode_F9},
    {DIKS_F10, EInputCode_F10},
    {DIKS_F11, EInputCode_F11},
    {DIKS_F12, EInputCode_F12},
    {DIKS_CURSOR_LEFT, EInputCode_Left},
    {DIKS_CURSOR_RIGHT, EInputCode_Right},
    {DIKS_CURSOR_UP, EInputCode_Up},
    {DIKS_CURSOR_DOWN, EInputCode_Down},
    {DIKS_PAGE_UP, EInputCode_PageUp},
    {DIKS_PAGE_DOWN, EInputCode_PageDown},
    {DIKS_ESCAPE, EInputCode_Escape},
    {DIKS_BACK, EInputCode_Back},
    {DIKS_OK, EInputCode_Ok},
    {DIKS_NEXT, EInputCode_Next},
    {DIKS_PLAYPAUSE, EInputCode_PlayPause},
    {DIKS_PLAY, EInputCode_Play},
    {DIKS_PAUSE, EInputCode_Pause},
    {DIKS_PREVIOUS, EInputCode_Previous},
    {DIKS_STOP, EInputCode_Stop},
    {DIKS_FASTFORWARD, EInputCode_FastForward},
    {DIKS_REWIND, EInputCode_Rewind},
    {DIKS_VOLUME_UP, EInputCode_VolumeUp},
    {DIKS_VOLUME_DOWN, EInputCode_VolumeDown},
    {DIKS_MUTE, EInputCode_Mute},
    {DIKS_CUSTOM0, EInputCode_Custom0},
    {DIKS_CUSTOM1, EInputCode_Custom1},
    {DIKS_CUSTOM2, EInputCode_Custom2},
    {DIKS_CUSTOM3, EInputCode_Custom3},
    {DIKS_CUSTOM4, EInputCode_Custom4},
    {DIKS_CUSTOM5, EInputCode_Custom5},
    {DIKS_CUSTOM6, EInputCode_Custom6},
    {DIKS_CUSTOM7, EInputCode_Custom7},
    {DIKS_SUPER, EInputCode_Super},
    {DIKS_CUSTOM8, EInputCode_Custom8},
    {DIKS_CUSTOM9, EInputCode_Custom9},
    {DIKS_CUSTOM10, EInputCode_Custom10},
    {DIKS_CUSTOM11, EInputCode_Custom11},
    {DIKS_CUSTOM20, EInputCode_Custom20},
    {DIKS_CUSTOM21, EInputCode_Custom21},
    {DIKS_CUSTOM22, EInputCode_Custom22},
    {DIKS_CUSTOM23, EInputCode_Custom23},
    {DIKS_CUSTOM24, EInputCode_Custom24},
    {DIKS_CUSTOM25, EInputCode_Custom25},
    {DIKS_CUSTOM26, EInputCode_Custom26},
    {DIKS_CUSTOM27, EInputCode_Custom27},
    {DIKS_CUSTOM28, EInputCode_Custom28},
    {DIKS_CUSTOM29, EInputCode_Custom29},
    {DIKS_CUSTOM12, EInputCode_Custom12},
};

// User event types posted by the provider itself, in type order.
const uint8_t kUserEventCodes[] = {EInputCode_MainMenu, EInputCode_Notify, EInputCode_Power, EInputCode_UserEvent};

// Pixels and milliseconds, all exclusive: a release 19 pixels and 199 ms from its press is a
// click, one at 20 pixels or 200 ms is not.
const uint32_t kClickDistance = 20;
const uint32_t kClickTime = 200;
const uint32_t kDoubleClickDistance = 5;
const uint32_t kDoubleClickTime = 400;

uint32_t Milliseconds(const struct timeval& tv) {
    // Cut to 32 bits, the value wraps after about 49 days. Only differences are used, and unsigned
    // subtraction stays right across the wrap: from 4294967290 to 4 is 10 ms.
    return (uint32_t)((uint64_t)tv.tv_sec * 1000u + (uint64_t)tv.tv_usec / 1000u);
}

struct timeval Now() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return tv;
}

uint32_t Distance(int a, int b) { return (uint32_t)std::abs(a - b); }

uint8_t ModifierByte(DFBInputDeviceModifierMask modifiers) {
    // The record has bits for these three modifiers only; others are dropped. Control with Shift
    // gives 1 | 4 = 5.
    uint8_t byte = 0;
    if (modifiers & DIMM_CONTROL) byte |= EInputModifier_Control;
    if (modifiers & DIMM_ALT) byte |= EInputModifier_Alt;
    if (modifiers & DIMM_SHIFT) byte |= EInputModifier_Shift;
    return byte;
}

DFBInputDeviceModifierMask ModifierMask(uint8_t byte) {
    int mask = 0;
    if (byte & EInputModifier_Control) mask |= DIMM_CONTROL;
    if (byte & EInputModifier_Alt) mask |= DIMM_ALT;
    if (byte & EInputModifier_Shift) mask |= DIMM_SHIFT;
    return (DFBInputDeviceModifierMask)mask;
}

// DirectFB's events carry a struct timeval as the library was built: with
// longs (Debian's i386 build has a 32-bit time_t). A wider one here would
// move every field after the timestamp; see cmake/Time64.cmake.
static_assert(sizeof(struct timeval) == 2 * sizeof(long), "DirectFB's event timestamp layout");

// The buttons of a DirectFB event as a plain word: devices may report buttons
// beyond the three that the mask type names.
uint32_t HeldButtons(const DFBInputEvent& ev) {
    uint32_t buttons;
    static_assert(sizeof(ev.buttons) == sizeof(buttons), "button mask width");
    // Copied as bytes, so a value outside the enum's range is never read through the enum type.
    memcpy(&buttons, &ev.buttons, sizeof(buttons));
    return buttons;
}

// The buttons that PostMouse lets through from a record's buttonFlags.
const uint32_t kRecordButtons = DIBM_LEFT | DIBM_RIGHT | DIBM_MIDDLE;

bool IsSurrogate(uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// Writes the UTF-8 form of a character of the basic plane (at most 3 bytes);
// 0 when it has none.
int EncodeUtf8(uint32_t cp, char* out) {
    if (cp < 0x80) {
        out[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800) {
        // U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
        out[0] = (char)(0xC0 | (cp >> 6));
        out[1] = (char)(0x80 | (cp & 0x3F));
        return 2;
    }
    // Tested before the three-byte form, whose range would otherwise take in the surrogates.
    if (IsSurrogate(cp)) return 0;
    if (cp < 0x10000) {
        out[0] = (char)(0xE0 | (cp >> 12));
        out[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (char)(0x80 | (cp & 0x3F));
        return 3;
    }
    return 0;
}

// Reads one UTF-8 character of at most `avail` bytes; returns its length, or
// 0 for a malformed, overlong or truncated sequence.
int DecodeUtf8(const uint8_t* s, size_t avail, uint32_t* cp) {
    int len;
    uint32_t value;
    // The lead byte is read without a look at `avail`, so callers must pass at least one byte. It
    // gives the length and the top bits of the value; a continuation byte in this place is
    // refused.
    if (s[0] < 0x80) {
        *cp = s[0];
        return 1;
    } else if ((s[0] & 0xE0) == 0xC0) {
        len = 2;
        value = s[0] & 0x1F;
    } else if ((s[0] & 0xF0) == 0xE0) {
        len = 3;
        value = s[0] & 0x0F;
    } else if ((s[0] & 0xF8) == 0xF0) {
        len = 4;
        value = s[0] & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, which would otherwise read past the end of a truncated text.
    if ((size_t)len > avail) return 0;
    for (int i = 1; i < len; ++i) {
        if ((s[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (s[i] & 0x3F);
    }
    // The smallest value that needs each length, indexed by length. C0 AF decodes to 0x2F, which
    // is below 0x80 and so refused as overlong.
    static const uint32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < kMinimum[len] || value > 0x10FFFF || IsSurrogate(value)) return 0;
    *cp = value;
    return len;
}

DFBEvent InputEvent(DFBInputEventType type) {
    DFBEvent ev;
    // Fields that a caller does not set stay 0, and the flags tell the reader which ones count.
    memset(&ev, 0, sizeof(ev));
    ev.input.clazz = DFEC_INPUT;
    ev.input.type = type;
    ev.input.flags = DIEF_TIMESTAMP;
    // TranslateButton times clicks by this stamp, so a posted press and release are measured by
    // when they were posted, not by when they are read.
    ev.input.timestamp = Now();
    return ev;
}

}  // namespace

HRESULT COBDfbKeyboardInputProvider::Create(IOBGraphicUniverse* universe, IDirectFB* dfb,
                                            COBDfbKeyboardInputProvider** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    if (!universe) return E_INVALIDARG;
    COBDfbKeyboardInputProvider* provider = new COBDfbKeyboardInputProvider();
    // The reference is taken before Init, so that after a failure Release destroys the provider
    // and the destructor gives back whatever Init had already acquired.
    provider->AddRef();
    HRESULT hr = provider->Init(universe, dfb);
    if (FAILED(hr)) {
        provider->Release();
        return hr;
    }
    *out = provider;
    return S_OK;
}

HRESULT COBDfbKeyboardInputProvider::Init(IOBGraphicUniverse* universe, IDirectFB* dfb) {
    m_universe = universe;
    m_universe->AddRef();
    if (!dfb) m_universe->GetImpl(reinterpret_cast<void**>(&dfb));
    if (!dfb) {
        fprintf(stderr, "%s <%d>:\n\tthe graphic universe has no DirectFB\n", "OBUi/ob_dfb_keyboard_input_provider",
                __LINE__);
        return E_FAIL;
    }
    // No reference is added here, and ReleaseAll only clears the pointer.
    m_dfb = dfb;
    // Not fatal: without a layer ReadPointer leaves the position tracked from motion events.
    if (m_dfb->GetDisplayLayer(m_dfb, DLID_PRIMARY, &m_layer) != DFB_OK) m_layer = nullptr;

    // DICAPS_ALL takes in every kind of device, and DFB_TRUE makes the buffer global, so events do
    // not depend on this DirectFB instance having the focus.
    DFBResult r = m_dfb->CreateInputEventBuffer(m_dfb, DICAPS_ALL, DFB_TRUE, &m_events);
    if (r != DFB_OK || !m_events) {
        m_events = nullptr;
        fprintf(stderr, "%s <%d>:\n\t", "OBUi/ob_dfb_keyboard_input_provider", __LINE__);
        fprintf(stderr, "m_dfb->CreateInputEventBuffer( m_dfb, DICAPS_ALL, DFB_TRUE, &m_events ): %s\n",
                DirectFBErrorString(r));
        return E_FAIL;
    }

    int w = 0, h = 0;
    // The size bounds relative motion in ApplyMotion; when it cannot be read, the members keep the
    // values they had.
    if (SUCCEEDED(m_universe->GetScreenSize(&w, &h)) && w > 0 && h > 0) {
        m_nScreenW = w;
        m_nScreenH = h;
    }
    return S_OK;
}

COBDfbKeyboardInputProvider::~COBDfbKeyboardInputProvider() { ReleaseAll(); }

void COBDfbKeyboardInputProvider::ReleaseAll() {
    IDirectFBEventBuffer* events;
    IDirectFBDisplayLayer* layer;
    IOBGraphicUniverse* universe;
    IOBInputManager* mgr;
    {
        // The pointers are moved out under the lock and released after it, so no foreign Release
        // runs with m_mutex held. A second call, such as the destructor's after Close, finds
        // nulls.
        std::lock_guard<std::mutex> lock(m_mutex);
        events = m_events;
        layer = m_layer;
        universe = m_universe;
        mgr = m_mgr;
        m_events = nullptr;
        m_layer = nullptr;
        m_universe = nullptr;
        m_mgr = nullptr;
        m_dfb = nullptr;
    }
    if (events) events->Release(events);
    if (layer) layer->Release(layer);
    if (universe) universe->Release();
    if (mgr) mgr->Release();
}

HRESULT STDMETHODCALLTYPE COBDfbKeyboardInputProvider::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    // The class reaches IUnknown through two interfaces; answering through the provider side each
    // time gives callers one pointer to compare for identity.
    if (iid == IID_IOBInputProvider || iid == IID_IUnknown)
        return OBAnswerInterface(static_cast<IOBInputProvider*>(this), out);
    if (iid == IID_IOBInputPipe) return OBAnswerInterface(static_cast<IOBInputPipe*>(this), out);
    return E_NOINTERFACE;
}

// Swaps the manager only. It does not revive a closed provider: Close leaves m_bQuit set and the
// event buffer released.
HRESULT COBDfbKeyboardInputProvider::Open(IOBInputManager* mgr) {
    if (mgr) mgr->AddRef();
    IOBInputManager* old;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        old = m_mgr;
        m_mgr = mgr;
    }
    if (old) old->Release();
    return S_OK;
}

HRESULT COBDfbKeyboardInputProvider::Close() {
    // Raised before the first wake-up, so that a reader woken by it finds the flag and leaves
    // without taking an event.
    m_bQuit = true;
    // A reader may be just about to wait: wake the buffer until it has left.
    do {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_events) m_events->WakeUp(m_events);
        }
        if (m_keyFlag) usleep(1000);
    } while (m_keyFlag);
    // Only now, with the reader gone: ProcessInput and TranslateMotion use m_events without
    // holding m_mutex.
    ReleaseAll();
    return S_OK;
}

BOOL COBDfbKeyboardInputProvider::IsBusy() { return m_keyFlag; }

HRESULT COBDfbKeyboardInputProvider::ProcessInput() {
    // One reader at a time: whoever raises the busy flag reads, a second
    // caller leaves at once. The flag goes up before the quit flag is read,
    // so Close either sees a busy reader (and wakes and waits for it) or the
    // reader sees quit. A reader on another thread is turned away too while
    // the record before is still being dispatched.
    std::unique_lock<std::recursive_mutex> order(m_dispatchOrder, std::try_to_lock);
    // The mutex is recursive, so a consumer may pump the provider again from inside a dispatch on
    // the same thread. The lock is held to the end of the method and so covers Dispatch too.
    if (!order.owns_lock()) return E_FAIL;
    // A variable because a failed exchange writes the value it found into it.
    BOOL idle = FALSE;
    if (!m_keyFlag.compare_exchange_strong(idle, TRUE)) return E_FAIL;
    if (m_bQuit || !m_events) {
        m_keyFlag = FALSE;
        return E_FAIL;
    }

    DFBEvent ev;
    // m_bQuit is read again after the wait, since Close ends the wait with WakeUp rather than with
    // an event.
    if (m_events->WaitForEvent(m_events) != DFB_OK || m_bQuit || m_events->GetEvent(m_events, &ev) != DFB_OK) {
        m_keyFlag = FALSE;
        return E_FAIL;
    }

    SRecord rec;
    // Bytes that a translation does not write stay 0, which ends key records, and both click marks
    // start out false.
    memset(&rec, 0, sizeof(rec));
    // Events that yield no record return S_FALSE. That is not a failure, so a pumping loop that
    // backs off on FAILED goes on at once.
    HRESULT hr = S_FALSE;
    if (ev.clazz == DFEC_USER) {
        hr = TranslateUserEvent(ev.user, rec);
    } else if (ev.clazz == DFEC_INPUT) {
        switch (ev.input.type) {
        case DIET_KEYPRESS:
        case DIET_KEYRELEASE:
            hr = TranslateKey(ev.input, rec);
            break;
        case DIET_BUTTONPRESS:
        case DIET_BUTTONRELEASE:
            hr = TranslateButton(ev.input, rec);
            break;
        case DIET_AXISMOTION:
            hr = TranslateMotion(ev.input, rec);
            break;
        default:
            break;
        }
    }
    // Motion coalescing above still reads the buffer: stay busy until here.
    m_keyFlag = FALSE;

    if (hr != S_OK) return hr;
    // The busy flag is down by now, so a consumer can call Close from here without waiting for
    // itself, or run a nested ProcessInput.
    Dispatch(rec);
    return S_OK;
}

HRESULT COBDfbKeyboardInputProvider::TranslateUserEvent(const DFBUserEvent& ev, SRecord& rec) {
    // The type is an index into the table of one-byte codes, so its size is also its count; types
    // from 4 up are not ours.
    if (ev.type >= sizeof(kUserEventCodes)) return S_FALSE;
    rec.bytes[0] = (char)kUserEventCodes[ev.type];
    // Only the low byte of the data pointer travels, as a number and not as an address; PostInput
    // packs it the same way.
    if (rec.bytes[0] == (char)EInputCode_UserEvent) rec.bytes[1] = (char)(uint8_t)(uintptr_t)ev.data;
    return S_OK;
}

HRESULT COBDfbKeyboardInputProvider::TranslateKey(const DFBInputEvent& ev, SRecord& rec) {
    // The layout is an optional release code, then the key, the modifier byte and a 0. The key is
    // one byte, or for other characters the Unicode code, the UTF-8 text and a 0. The longest form
    // takes 8 bytes.
    char* p = rec.bytes;
    if (ev.type == DIET_KEYRELEASE) *p++ = (char)EInputCode_Release;

    const uint32_t symbol = (uint32_t)ev.key_symbol;
    int code = -1;
    if (symbol == DIKS_NULL) return S_FALSE;
    if (symbol == DIKS_DELETE) {
        // Backspace keys may report the DELETE symbol too, and only the key identifier tells them
        // apart.
        code = ev.key_id == DIKI_BACKSPACE ? EInputCode_Backspace : EInputCode_Delete;
    } else {
        // Looked up before the plain character range, so that escape and backspace, whose symbols
        // lie below 128, get their own codes.
        for (const SKeyCode& k : kKeyCodes)
            if ((uint32_t)k.symbol == symbol) code = k.code;
    }

    if (code >= 0) {
        *p++ = (char)code;
    } else if (symbol <= 127) {
        *p++ = (char)symbol;
    } else if ((symbol & ~0xFFFu) == 0xF000u || symbol > 0xFFFF) {
        // A special, function, modifier, lock, dead or custom symbol without a code.
        return S_FALSE;
    } else {
        char utf8[3];
        const int n = EncodeUtf8(symbol, utf8);
        // In this range only surrogates have no UTF-8 form. The 0 written after the text shows a
        // reader where the modifier byte begins.
        if (n == 0) return S_FALSE;
        *p++ = (char)EInputCode_Unicode;
        memcpy(p, utf8, n);
        p += n;
        *p++ = 0;
    }
    *p++ = (char)ModifierByte(ev.modifiers);
    *p = 0;
    return S_OK;
}

void COBDfbKeyboardInputProvider::ReadPointer() {
    // Some systems keep no cursor on the layer; the position tracked from the
    // motion events stands then.
    int x, y;
    // Read into locals, so a failed call leaves the tracked position untouched.
    if (m_layer && m_layer->GetCursorPosition(m_layer, &x, &y) == DFB_OK) {
        m_mouseX = x;
        m_mouseY = y;
    }
}

HRESULT COBDfbKeyboardInputProvider::TranslateButton(const DFBInputEvent& ev, SRecord& rec) {
    // Comes first, because the press position, the click test and the record all use the pointer
    // read here.
    ReadPointer();
    const uint32_t t = (ev.flags & DIEF_TIMESTAMP) ? Milliseconds(ev.timestamp) : Milliseconds(Now());

    SOBIPMouseEvent mouse;
    memset(&mouse, 0, sizeof(mouse));
    if (ev.type == DIET_BUTTONPRESS) {
        mouse.type = EInputCode_MouseDown;
        // Only the left button makes clicks; the others yield just their down and up records.
        if (ev.button == DIBI_LEFT) {
            m_mouseDownX = m_mouseX;
            m_mouseDownY = m_mouseY;
            m_mouseDownTime = t;
        }
    } else {
        mouse.type = EInputCode_MouseUp;
        // Only marks the record and stores the click position; Dispatch sends the click after this
        // release.
        if (ev.button == DIBI_LEFT) CompleteClick(t, rec);
    }
    mouse.button = (int32_t)ev.button;
    mouse.buttonFlags = HeldButtons(ev);
    mouse.x = m_mouseX;
    mouse.y = m_mouseY;
    memcpy(rec.bytes, &mouse, sizeof(mouse));
    return S_OK;
}

// Decides whether a left release completes a click, by comparing it with the press on each axis
// and in time, and whether that click pairs with the one before. The pair is timed from release to
// release: releases at 1000 and 1350 ms make a double click, at 1000 and 1400 ms they do not.
void COBDfbKeyboardInputProvider::CompleteClick(uint32_t t, SRecord& rec) {
    if (Distance(m_mouseDownX, m_mouseX) >= kClickDistance || Distance(m_mouseDownY, m_mouseY) >= kClickDistance ||
        t - m_mouseDownTime >= kClickTime)
        return;
    rec.bClick = true;
    // Until a first click has been made, the stored click position and time mean nothing.
    if (m_bHaveClick && Distance(m_mouseDownX, m_mouseClickX) < kDoubleClickDistance &&
        Distance(m_mouseDownY, m_mouseClickY) < kDoubleClickDistance && t - m_mouseClickTime < kDoubleClickTime) {
        rec.bDoubleClick = true;
        // Keeps the place of the first click of the pair, which the lines below overwrite.
        m_mouseDblClickX = m_mouseClickX;
        m_mouseDblClickY = m_mouseClickY;
    }
    // Stays set after a double click, so a third quick click pairs with the second.
    m_bHaveClick = true;
    m_mouseClickTime = t;
    m_mouseClickX = m_mouseDownX;
    m_mouseClickY = m_mouseDownY;
}

bool COBDfbKeyboardInputProvider::ApplyMotion(const DFBInputEvent& ev, int& wheel) {
    // Axes beyond Z are neither pointer nor wheel.
    if (ev.axis > DIAI_Z) return false;
    if (ev.axis == DIAI_Z) {
        wheel = (ev.flags & DIEF_AXISABS) ? ev.axisabs : ev.axisrel;
        return true;
    }
    int& pos = ev.axis == DIAI_X ? m_mouseX : m_mouseY;
    if (ev.flags & DIEF_AXISABS) {
        // Absolute positions are taken as they come; only relative motion is held to the screen.
        pos = ev.axisabs;
    } else if (ev.flags & DIEF_AXISREL) {
        // The last pixel is size - 1: on a screen 1920 wide, 1915 moved by 10 stops at 1919.
        const int limit = (ev.axis == DIAI_X ? m_nScreenW : m_nScreenH) - 1;
        pos += ev.axisrel;
        if (pos < 0) pos = 0;
        if (pos > limit) pos = limit;
    }
    return true;
}

HRESULT COBDfbKeyboardInputProvider::TranslateMotion(const DFBInputEvent& ev, SRecord& rec) {
    int wheel = 0;
    if (!ApplyMotion(ev, wheel)) return S_FALSE;
    // Another event of the same movement follows. The position is already applied, so the record
    // can wait for that event, and an X and Y pair gives one move.
    if (ev.flags & DIEF_FOLLOW) return S_FALSE;

    uint32_t buttons = HeldButtons(ev);
    // Queued pointer motion is folded into one move with the newest position and buttons. The loop
    // stops at the first other event, which keeps moves in order with keys and buttons; wheel
    // steps are not merged.
    if (ev.axis != DIAI_Z) {
        DFBEvent next;
        while (m_events->PeekEvent(m_events, &next) == DFB_OK && next.clazz == DFEC_INPUT &&
               next.input.type == DIET_AXISMOTION && (next.input.axis == DIAI_X || next.input.axis == DIAI_Y)) {
            // Takes out the event just peeked; without this the loop would see the same one for
            // ever.
            m_events->GetEvent(m_events, &next);
            int ignored = 0;
            ApplyMotion(next.input, ignored);
            buttons = HeldButtons(next.input);
        }
    }

    SOBIPMouseEvent mouse;
    memset(&mouse, 0, sizeof(mouse));
    mouse.type = ev.axis == DIAI_Z ? EInputCode_Wheel : EInputCode_MouseMove;
    mouse.buttonFlags = buttons;
    mouse.wheel = ev.axis == DIAI_Z ? wheel : 0;
    mouse.x = m_mouseX;
    mouse.y = m_mouseY;
    memcpy(rec.bytes, &mouse, sizeof(mouse));
    return S_OK;
}

void COBDfbKeyboardInputProvider::Dispatch(const SRecord& rec) {
    CComPtr<IOBInputManager> mgr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The local reference keeps the manager alive through all the dispatches, even if a
        // consumer closes the provider or opens it with another manager.
        mgr = m_mgr;
    }
    if (!mgr) return;

    HRESULT hr = OBDispatchInputRecord(mgr, rec.bytes);
    // The records go out as release, click, double click, and each follows only if the one before
    // was not declined.
    if (!rec.bClick || hr == S_NOT_CONSUMED) return;

    SOBIPMouseEvent mouse;
    // bClick is set only for a left release, so the bytes hold a mouse record whose button and
    // flags carry over. The click is placed where the button went down, not where it was released.
    memcpy(&mouse, rec.bytes, sizeof(mouse));
    mouse.type = EInputCode_Click;
    mouse.x = m_mouseClickX;
    mouse.y = m_mouseClickY;
    hr = OBDispatchInputRecord(mgr, reinterpret_cast<const char*>(&mouse));
    if (!rec.bDoubleClick || hr == S_NOT_CONSUMED) return;

    mouse.type = EInputCode_DoubleClick;
    mouse.x = m_mouseDblClickX;
    mouse.y = m_mouseDblClickY;
    OBDispatchInputRecord(mgr, reinterpret_cast<const char*>(&mouse));
}

HRESULT COBDfbKeyboardInputProvider::PostEvent(const DFBEvent& event) {
    // Keeps ReleaseAll from freeing the buffer during the post. The mutex is not recursive, so
    // callers must not hold it.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_events) return E_FAIL;
    return m_events->PostEvent(m_events, &event) == DFB_OK ? S_OK : E_FAIL;
}

HRESULT COBDfbKeyboardInputProvider::PostInput(const char* record) {
    if (!record) return E_INVALIDARG;
    const uint8_t code = (uint8_t)record[0];
    // The first byte picks the road: mouse, user event, Unicode text, and whatever is left counts
    // as a key. S_OK means that the events were queued, not that a consumer took them.
    if (OBIsMouseRecord(record)) return PostMouse(record);
    for (size_t type = 0; type < sizeof(kUserEventCodes); ++type) {
        if (code != kUserEventCodes[type]) continue;
        DFBEvent ev;
        memset(&ev, 0, sizeof(ev));
        ev.user.clazz = DFEC_USER;
        ev.user.type = (unsigned int)type;
        if (code == EInputCode_UserEvent) ev.user.data = (void*)(uintptr_t)(uint8_t)record[1];
        return PostEvent(ev);
    }
    if (code == EInputCode_Unicode) return PostUnicode(record);
    return PostKey(record);
}

HRESULT COBDfbKeyboardInputProvider::PostUnicode(const char* record) {
    // The text ends at its 0 byte, or at the end of the largest record.
    const uint8_t* text = reinterpret_cast<const uint8_t*>(record) + 1;
    // One less than the largest record, because the code byte comes before the text.
    const size_t limit = OB_INPUT_RECORD_MAX_SIZE - 1;
    size_t length = 0;
    while (length < limit && text[length] != 0) ++length;
    // No 0 byte within the record, so the end of the text is unknown.
    if (length == limit) return E_NOTIMPL;

    uint32_t chars[OB_INPUT_RECORD_MAX_SIZE];
    size_t count = 0;
    // Everything is decoded before the first post, so a malformed text queues nothing. Each
    // character takes at least one byte, so the array cannot overflow.
    for (size_t i = 0; i < length;) {
        const int n = DecodeUtf8(text + i, length - i, &chars[count]);
        // A key symbol holds one UTF-16 unit: characters beyond it have no key.
        if (n == 0 || chars[count] > 0xFFFF) return E_NOTIMPL;
        i += (size_t)n;
        ++count;
    }
    for (size_t i = 0; i < count; ++i) {
        // Each character becomes a key press without a release, and the modifier byte behind the
        // text is not passed on. Empty text posts nothing and succeeds.
        DFBEvent ev = InputEvent(DIET_KEYPRESS);
        ev.input.flags = (DFBInputEventFlags)(ev.input.flags | DIEF_KEYSYMBOL);
        ev.input.key_symbol = (DFBInputDeviceKeySymbol)chars[i];
        if (FAILED(PostEvent(ev))) return E_FAIL;
    }
    return S_OK;
}

HRESULT COBDfbKeyboardInputProvider::PostKey(const char* record) {
    const bool bRelease = (uint8_t)record[0] == EInputCode_Release;
    // The release code is a prefix; the key code and its modifier byte follow it.
    const char* p = bRelease ? record + 1 : record;
    const uint8_t code = (uint8_t)p[0];

    DFBEvent ev = InputEvent(bRelease ? DIET_KEYRELEASE : DIET_KEYPRESS);
    int flags = ev.input.flags | DIEF_KEYSYMBOL | DIEF_MODIFIERS;
    ev.input.key_id = DIKI_UNKNOWN;
    if (code == EInputCode_Backspace) {
        ev.input.key_symbol = DIKS_BACKSPACE;
        ev.input.key_id = DIKI_BACKSPACE;
        flags |= DIEF_KEYID;
    } else if (code == EInputCode_Delete) {
        ev.input.key_symbol = DIKS_DELETE;
        // The identifier matters on the way back: TranslateKey reads the DELETE symbol as
        // backspace when it comes with DIKI_BACKSPACE.
        ev.input.key_id = DIKI_DELETE;
        flags |= DIEF_KEYID;
    } else if (code < 128) {
        // An empty record, or a release code with nothing after it.
        if (code == 0) return E_NOTIMPL;
        // Plain characters are their own symbols: 65 is posted as the symbol for A and comes back
        // as 65.
        ev.input.key_symbol = (DFBInputDeviceKeySymbol)code;
    } else {
        const SKeyCode* found = nullptr;
        for (const SKeyCode& k : kKeyCodes)
            if (k.code == code) found = &k;
        // A code without a table row has no symbol to post.
        if (!found) return E_NOTIMPL;
        ev.input.key_symbol = found->symbol;
    }
    ev.input.flags = (DFBInputEventFlags)flags;
    ev.input.modifiers = ModifierMask((uint8_t)p[1]);
    return PostEvent(ev);
}

HRESULT COBDfbKeyboardInputProvider::PostButton(bool bPress, int button, uint32_t buttons) {
    // The event carries no position: TranslateButton uses the pointer as it stands when the event
    // is read, so a move must be posted first to press elsewhere.
    DFBEvent ev = InputEvent(bPress ? DIET_BUTTONPRESS : DIET_BUTTONRELEASE);
    ev.input.flags = (DFBInputEventFlags)(ev.input.flags | DIEF_BUTTONS);
    ev.input.button = (DFBInputDeviceButtonIdentifier)button;
    ev.input.buttons = (DFBInputDeviceButtonMask)buttons;
    return PostEvent(ev);
}

HRESULT COBDfbKeyboardInputProvider::PostMouse(const char* record) {
    SOBIPMouseEvent mouse;
    // Copies the full 28 bytes whatever the type, so the caller's record must be that long.
    memcpy(&mouse, record, sizeof(mouse));
    switch (mouse.type) {
    case EInputCode_Click:
        // A click goes in as a press and a release stamped one right after the other, from which
        // CompleteClick makes the click record again.
        if (FAILED(PostButton(true, DIBI_LEFT, DIBM_LEFT))) return E_FAIL;
        return PostButton(false, DIBI_LEFT, 0);
    case EInputCode_MouseDown:
    case EInputCode_MouseUp:
        if (mouse.button < DIBI_FIRST || mouse.button > DIBI_LAST) return E_NOTIMPL;
        // The flags come from the record's sender, so bits beyond the three known buttons are
        // masked off.
        return PostButton(mouse.type == EInputCode_MouseDown, mouse.button, mouse.buttonFlags & kRecordButtons);
    case EInputCode_MouseMove: {
        DFBEvent x = InputEvent(DIET_AXISMOTION);
        // DIEF_FOLLOW on X makes TranslateMotion hold its record back until Y arrives, so the pair
        // is read as one move.
        x.input.flags = (DFBInputEventFlags)(x.input.flags | DIEF_AXISABS | DIEF_FOLLOW);
        x.input.axis = DIAI_X;
        x.input.axisabs = mouse.x;
        DFBEvent y = x;
        // Set afresh rather than added to, since the copy of X still carries DIEF_FOLLOW.
        y.input.flags = (DFBInputEventFlags)(DIEF_TIMESTAMP | DIEF_AXISABS);
        y.input.axis = DIAI_Y;
        y.input.axisabs = mouse.y;
        if (FAILED(PostEvent(x)) || FAILED(PostEvent(y))) return E_FAIL;

        CComPtr<IOBCursorControl> cursor;
        // Locked only after the posts, which take the same mutex themselves. The cursor pointer is
        // declared before the lock and so is released after it.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_universe && SUCCEEDED(m_universe->QueryInterface(IID_IOBCursorControl, reinterpret_cast<void**>(&cursor))))
            cursor->SetCursorPos(mouse.x, mouse.y);
        return S_OK;
    }
    default:
        // Double clicks end up here too; two click records posted within the double-click limits
        // produce one.
        return E_NOTIMPL;
    }
}

// The buffer holds DirectFB events, and records come into being only in ProcessInput, so none can
// be handed out here.
HRESULT COBDfbKeyboardInputProvider::PeekInput(char*, ULONG*) { return E_NOTIMPL; }

HRESULT COBDfbKeyboardInputProvider::GetInput(char*, ULONG*) { return E_NOTIMPL; }

HRESULT COBDfbKeyboardInputProvider::ClearInput() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Drops everything that waits, events from devices as well as posted ones.
    if (m_events) m_events->Reset(m_events);
    return S_OK;
}

BOOL COBDfbKeyboardInputProvider::HasInput() {
    std::lock_guard<std::mutex> lock(m_mutex);
    // Does not wait, and is false once closed. A pending event may still yield no record.
    return m_events && m_events->HasEvent(m_events) == DFB_OK;
}

HRESULT OBCreateGraphicInputProvider(IOBGraphicUniverse* universe, IOBInputProvider** out) {
    if (!out) return E_INVALIDARG;
    COBDfbKeyboardInputProvider* provider = nullptr;
    // The null makes Init ask the universe for its DirectFB. The provider stays null when Create
    // fails; otherwise its one reference passes to the caller.
    HRESULT hr = COBDfbKeyboardInputProvider::Create(universe, nullptr, &provider);
    *out = provider;
    return hr;
}
