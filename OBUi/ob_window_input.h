// The system-independent half of the Windows input provider: virtual keys
// and mouse messages as input records, click and double-click detection, and
// the queue of posted records. Built natively too, for the tests.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <mutex>

#include "OBInputCodes.h"

// The key state at the time of a key message.
struct SOBKeyState {
    bool control = false;
    bool alt = false;
    bool shift = false;
    bool capsLock = false;  // toggled on
    bool numLock = false;   // toggled on
};

// The record of a key message for virtual key `vk`: [code][modifiers][0],
// with 255 before it for a release. Returns its length (3 or 4), or 0 for a
// key that gives no record (a keypad digit with Num Lock off among them).
int OBTranslateVirtualKey(unsigned vk, bool release, const SOBKeyState& state, char record[4]);

// The mouse record of a left-button or move message (x and y in the low
// and high 16 bits of `position`).
SOBIPMouseEvent OBMouseRecord(uint8_t code, uint32_t position);

// Whether the provider treats the record as a mouse record: a move, a press
// or a release (a posted record with another code goes to the focus).
inline bool OBIsWindowMouseRecord(const char* record) {
    const uint8_t code = (uint8_t)record[0];
    return code >= EInputCode_MouseMove && code <= EInputCode_MouseUp;
}

// Click detection over the mouse records taken, with their tick counts.
class COBClickTracker {
public:
    struct Result {
        bool click = false;
        bool doubleClick = false;
        int32_t clickX = 0, clickY = 0;   // the press position
        int32_t doubleX = 0, doubleY = 0; // the click before it
    };

    void Move(int32_t x, int32_t y);
    void Press(int32_t x, int32_t y, uint32_t now);
    // A click when the press lies within 20 pixels of the last move and came
    // less than 200 ms ago; a double click as well when it lies within 5
    // pixels of the last click, less than 400 ms after it.
    Result Release(uint32_t now);

private:
    int32_t m_mouseX = 0, m_mouseY = 0;
    int32_t m_mouseDownX = 0, m_mouseDownY = 0;
    int32_t m_mouseClickX = 0, m_mouseClickY = 0;
    uint32_t m_mouseDownTime = 0;
    uint32_t m_mouseClickTime = 0;
    bool m_clicked = false;  // a first click was seen
};

// The records waiting for the provider, oldest first, each in a buffer of
// the largest record size. Safe to post and take from any thread.
class COBInputQueue {
public:
    using Record = std::array<char, OB_INPUT_RECORD_MAX_SIZE>;

    // Copies a mouse record's 28 bytes (first byte a mouse code), else the
    // whole largest record size: the caller's buffer holds that much.
    // `postedAt` is the time (ms) the input came, handed back by Take.
    void Post(const char* record, uint32_t postedAt = 0);
    // Takes the first record in one locked step; false when there is none.
    // A move takes the moves waiting directly behind it along (dropped).
    bool Take(Record& out, uint32_t* postedAt = nullptr);
    size_t Size();

private:
    struct Entry {
        Record record;
        uint32_t postedAt;
    };
    std::mutex m_lock;
    std::deque<Entry> m_queue;
};
