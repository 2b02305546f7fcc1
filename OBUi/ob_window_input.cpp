/*
 * Turns key and mouse messages into small byte records, decides which releases are clicks, and
 * hands posted records from one thread to another. The key and mouse translators keep no state.
 * The click tracker remembers the last move, press and click without a lock, so its calls must not
 * overlap, and Move and Press must be fed in before the Release they belong to. The queue takes
 * its own lock in each call.
 */
#include "ob_window_input.h"

#include <cstring>

namespace {

// The system's virtual-key numbers.
enum : unsigned {
    kVkBack = 8,
    kVkReturn = 13,
    kVkShift = 16,
    kVkControl = 17,
    kVkMenu = 18,
    kVkPause = 19,
    kVkCapital = 20,
    kVkEscape = 27,
    kVkPrior = 33,
    kVkNext = 34,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkDelete = 46,
    kVkA = 65,
    kVkZ = 90,
    kVkNumpad0 = 96,
    kVkNumpad9 = 105,
    kVkF1 = 112,
    kVkF12 = 123,
    kVkLShift = 160,
    kVkRShift = 161,
    kVkLControl = 162,
    kVkRControl = 163,
    kVkLMenu = 164,
    kVkRMenu = 165,
    kVkPlay = 250,
};

struct KeyCode {
    unsigned vk;
    uint8_t code;
};

// The generic Shift, Control and Alt (16 to 18) are what the window
// messages carry; the left and right ones are listed too.
const KeyCode kKeys[] = {
    {kVkBack, EInputCode_Backspace},   {kVkReturn, 13},
    {kVkShift, EInputCode_Shift},      {kVkControl, EInputCode_Control},
    {kVkMenu, EInputCode_Alt},         {kVkPause, EInputCode_Pause},
    {kVkCapital, EInputCode_CapsLock}, {kVkEscape, EInputCode_Escape},
    {kVkPrior, EInputCode_PageUp},     {kVkNext, EInputCode_PageDown},
    {kVkLeft, EInputCode_Left},        {kVkUp, EInputCode_Up},
    {kVkRight, EInputCode_Right},      {kVkDown, EInputCode_Down},
    {kVkDelete, EInputCode_Delete},    {kVkLShift, EInputCode_Shift},
    {kVkRShift, EInputCode_Shift},     {kVkLControl, EInputCode_Control},
    {kVkRControl, EInputCode_Control}, {kVkLMenu, EInputCode_Alt},
    {kVkRMenu, EInputCode_Alt},        {kVkPlay, EInputCode_Play},
};

// The record code of a virtual key; 0 for none.
uint8_t CodeOf(unsigned vk, const SOBKeyState& state) {
    // Only Caps Lock picks the letter's case; Shift travels in the modifier byte. Key 65 gives 'a'
    // (97) with Caps Lock off, even with Shift held.
    if (vk >= kVkA && vk <= kVkZ) return (uint8_t)(state.capsLock ? vk : vk - kVkA + 'a');
    if (vk >= kVkNumpad0 && vk <= kVkNumpad9) return state.numLock ? (uint8_t)('0' + vk - kVkNumpad0) : 0;
    if (vk >= kVkF1 && vk <= kVkF12) return (uint8_t)(EInputCode_F1 + (vk - kVkF1));
    for (const KeyCode& key : kKeys)
        if (key.vk == vk) return key.code;
    return 0;
}

const int32_t kClickDistance = 20;
const uint32_t kClickTime = 200;
const int32_t kDoubleClickDistance = 5;
const uint32_t kDoubleClickTime = 400;

// Both bounds are exclusive: with distance 20, 100 and 119 are near, 100 and 120 are not.
bool Near(int32_t a, int32_t b, int32_t distance) { return a > b - distance && a < b + distance; }

}  // namespace

int OBTranslateVirtualKey(unsigned vk, bool release, const SOBKeyState& state, char record[4]) {
    const uint8_t code = CodeOf(vk, state);
    if (!code) return 0;
    const uint8_t modifiers = (state.control ? EInputModifier_Control : 0) | (state.alt ? EInputModifier_Alt : 0) |
                              (state.shift ? EInputModifier_Shift : 0);
    int at = 0;
    // The release mark pushes the other bytes back by one, so a press fills 3 bytes and a release
    // all 4 of `record`.
    if (release) record[at++] = (char)EInputCode_Release;
    record[at++] = (char)code;
    record[at++] = (char)modifiers;
    record[at++] = 0;
    return at;
}

SOBIPMouseEvent OBMouseRecord(uint8_t code, uint32_t position) {
    SOBIPMouseEvent event = {};
    event.type = code;
    // A position of 0x00C80064 gives x = 100 and y = 200.
    event.x = (int32_t)(position & 0xFFFF);
    event.y = (int32_t)(position >> 16);
    return event;
}

void COBClickTracker::Move(int32_t x, int32_t y) {
    m_mouseX = x;
    m_mouseY = y;
}

void COBClickTracker::Press(int32_t x, int32_t y, uint32_t now) {
    m_mouseDownX = x;
    m_mouseDownY = y;
    m_mouseDownTime = now;
}

COBClickTracker::Result COBClickTracker::Release(uint32_t now) {
    Result result;
    // The unsigned subtraction survives a wrap of the tick count: a press at 0xFFFFFFF0 and a
    // release at 0x10 are 32 ms apart. A release that fails here leaves the last click stored.
    if (!Near(m_mouseDownX, m_mouseX, kClickDistance) || !Near(m_mouseDownY, m_mouseY, kClickDistance) ||
        now - m_mouseDownTime >= kClickTime)
        return result;
    result.click = true;
    // Without m_clicked the zeros set at construction could pass for a click at (0, 0).
    if (m_clicked && Near(m_mouseDownX, m_mouseClickX, kDoubleClickDistance) &&
        Near(m_mouseDownY, m_mouseClickY, kDoubleClickDistance) && now - m_mouseClickTime < kDoubleClickTime) {
        result.doubleClick = true;
        result.doubleX = m_mouseClickX;
        result.doubleY = m_mouseClickY;
    }
    // A double click is stored as a click too, so three quick clicks on one spot give a double
    // click at the second and again at the third.
    m_clicked = true;
    m_mouseClickTime = now;
    m_mouseClickX = m_mouseDownX;
    m_mouseClickY = m_mouseDownY;
    result.clickX = m_mouseClickX;
    result.clickY = m_mouseClickY;
    return result;
}

void COBInputQueue::Post(const char* record, uint32_t postedAt) {
    if (!record) return;
    Entry entry = {};
    const uint8_t code = (uint8_t)record[0];
    const bool mouse = code >= EInputCode_MouseMove && code <= EInputCode_DoubleClick;
    std::memcpy(entry.record.data(), record, mouse ? sizeof(SOBIPMouseEvent) : entry.record.size());
    entry.postedAt = postedAt;
    std::lock_guard<std::mutex> hold(m_lock);
    m_queue.push_back(entry);
}

bool COBInputQueue::Take(Record& out, uint32_t* postedAt) {
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_queue.empty()) return false;
    out = m_queue.front().record;
    if (postedAt) *postedAt = m_queue.front().postedAt;
    m_queue.pop_front();
    // Stops at the first other record, so presses and releases keep their place: from move, move,
    // press, move this call returns the first move and leaves press, move.
    if ((uint8_t)out[0] == EInputCode_MouseMove)
        while (!m_queue.empty() && (uint8_t)m_queue.front().record[0] == EInputCode_MouseMove) m_queue.pop_front();
    return true;
}

size_t COBInputQueue::Size() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_queue.size();
}
