// Window-message input without the window: the key table, mouse records,
// clicks and the record queue. Built natively (the shell's numbering) and
// under wine in the installer's numbering and the earlier build's.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ob_window_input.h"

namespace {

// Each byte goes through uint8_t because codes such as 131 or the release prefix 255 would come
// out negative where char is signed. A length of 0 gives an empty vector, which is how the tests
// below see a key that makes no record.
std::vector<int> Bytes(const char* record, int length) {
    std::vector<int> bytes;
    for (int i = 0; i < length; ++i) bytes.push_back((uint8_t)record[i]);
    return bytes;
}

// The buffer starts as nines, so every zero a test expects must have been written by the
// translation. Four bytes hold the longest form: the 255 of a release, the code, the modifiers and
// the closing zero.
std::vector<int> Key(unsigned vk, bool release, const SOBKeyState& state) {
    char record[4] = {9, 9, 9, 9};
    return Bytes(record, OBTranslateVirtualKey(vk, release, state, record));
}

}  // namespace

TEST(WindowKeys, TableOfVirtualKeys) {
    SOBKeyState plain;
    const struct {
        unsigned vk;
        int code;
    } cases[] = {
        {8, EInputCode_Backspace}, {13, 13},                {19, EInputCode_Pause},   {20, EInputCode_CapsLock},
        {27, EInputCode_Escape},   {33, EInputCode_PageUp}, {34, EInputCode_PageDown}, {37, EInputCode_Left},
        {38, EInputCode_Up},       {39, EInputCode_Right},  {40, EInputCode_Down},     {46, EInputCode_Delete},
        {112, EInputCode_F1},      {123, EInputCode_F12},   {250, EInputCode_Play},
        // The generic modifier keys, as the window messages carry them, and
        // the left and right ones.
        {16, EInputCode_Shift},    {17, EInputCode_Control}, {18, EInputCode_Alt},
        {160, EInputCode_Shift},   {161, EInputCode_Shift},  {162, EInputCode_Control},
        {163, EInputCode_Control}, {164, EInputCode_Alt},    {165, EInputCode_Alt},
    };
    // A press is three bytes: the code, the modifier bits and a zero. With no modifier held in the
    // state, even the modifier keys themselves give 0 in the middle.
    for (const auto& c : cases) EXPECT_EQ((std::vector<int>{c.code, 0, 0}), Key(c.vk, false, plain)) << c.vk;
    // Keys outside the table give nothing.
    for (unsigned vk : {9u, 32u, 36u, 35u, 45u, 48u, 57u, 186u, 124u, 0u, 255u})
        EXPECT_TRUE(Key(vk, false, plain).empty()) << vk;
}

TEST(WindowKeys, LettersFollowCapsLockAndNotShift) {
    SOBKeyState shift;
    shift.shift = true;
    // Shift shows up in the modifier byte only; the letter stays lower case.
    EXPECT_EQ((std::vector<int>{'a', EInputModifier_Shift, 0}), Key('A', false, shift));
    // The release while Shift is still down.
    EXPECT_EQ((std::vector<int>{255, 'a', EInputModifier_Shift, 0}), Key('A', true, shift));
    SOBKeyState caps;
    caps.capsLock = true;
    // Caps Lock changes the letter itself and leaves the modifier byte at 0.
    EXPECT_EQ((std::vector<int>{'Z', 0, 0}), Key('Z', false, caps));
    SOBKeyState all;
    all.control = all.alt = all.shift = true;
    // The three modifiers are separate bits that add up to 7, and the letter is still lower case
    // because Caps Lock is off.
    EXPECT_EQ((std::vector<int>{'q', 7, 0}), Key('Q', false, all));
}

TEST(WindowKeys, KeypadDigitsOnlyWithNumLock) {
    SOBKeyState numLock;
    numLock.numLock = true;
    // Keys 96 to 105 run in step with '0' to '9', so both ends of the range are checked.
    EXPECT_EQ((std::vector<int>{'0', 0, 0}), Key(96, false, numLock));
    EXPECT_EQ((std::vector<int>{'9', 0, 0}), Key(105, false, numLock));
    EXPECT_TRUE(Key(100, false, SOBKeyState()).empty());
}

#if defined(_WIN32) && !defined(WELKARA)
// The codes are bytes inside the records, so poster and reader must agree on them. This numbering
// is one higher than the other branch at CapsLock and F1, and two higher from MouseMove on (185
// against 183).
TEST(WindowKeys, InstallerNumbering) {
    EXPECT_EQ(130, EInputCode_Shift);
    EXPECT_EQ(132, EInputCode_CapsLock);
    EXPECT_EQ(135, EInputCode_F1);
    EXPECT_EQ(154, EInputCode_Escape);
    EXPECT_EQ(176, EInputCode_Notify);
    EXPECT_EQ(185, EInputCode_MouseMove);
    EXPECT_EQ(188, EInputCode_Click);
    EXPECT_EQ(190, EInputCode_DoubleClick);
}
#else
TEST(WindowKeys, ShellNumbering) {
    EXPECT_EQ(131, EInputCode_CapsLock);
    EXPECT_EQ(134, EInputCode_F1);
    EXPECT_EQ(183, EInputCode_MouseMove);
    EXPECT_EQ(186, EInputCode_Click);
    EXPECT_EQ(188, EInputCode_DoubleClick);
}
#endif

TEST(WindowMouse, RecordFromThePosition) {
    // The position packs y into the high 16 bits and x into the low 16.
    SOBIPMouseEvent event = OBMouseRecord(EInputCode_MouseDown, (uint32_t)(600u << 16 | 1023u));
    EXPECT_EQ(EInputCode_MouseDown, event.type);
    EXPECT_EQ(1023, event.x);
    EXPECT_EQ(600, event.y);
    EXPECT_EQ(0, event.button);
    EXPECT_EQ(0u, event.buttonFlags);
    EXPECT_EQ(0, event.wheel);
    EXPECT_EQ(0, event.terminator);
    // This points at the event itself, so the change of type below is seen by the second check
    // without building a new record.
    const char* record = reinterpret_cast<const char*>(&event);
    EXPECT_TRUE(OBIsWindowMouseRecord(record));
    event.type = EInputCode_Click;
    EXPECT_FALSE(OBIsWindowMouseRecord(record));  // only a move, a press or a release
}

TEST(WindowMouse, ClicksAndDoubleClicks) {
    struct Step {
        const char* what;
        int moveX, moveY;  // the last move before the press
        int pressX, pressY;
        uint32_t pressAt, releaseAt;
        bool click, doubleClick;
    };
    // The rows share one tracker and depend on their order. Holding for 100 ms clicks, 200 ms does
    // not. 19 px off on both axes still clicks, though the straight distance is about 27 px. The
    // last row presses 100 ms after the click at (100, 100) but exactly 5 px away, so that limit
    // is exclusive.
    const Step steps[] = {
        {"quick at one spot", 100, 100, 100, 100, 1000, 1100, true, false},
        {"again within 400 ms and 5 px", 102, 100, 102, 100, 1150, 1250, true, true},
        {"slow release", 100, 100, 100, 100, 3000, 3200, false, false},
        {"moved 20 px away", 120, 100, 100, 100, 5000, 5010, false, false},
        {"moved 19 px away", 119, 119, 100, 100, 6000, 6010, true, false},
        {"second click 5 px off", 105, 100, 105, 100, 6100, 6110, true, false},
    };
    COBClickTracker tracker;
    for (const Step& s : steps) {
        tracker.Move(s.moveX, s.moveY);
        tracker.Press(s.pressX, s.pressY, s.pressAt);
        COBClickTracker::Result result = tracker.Release(s.releaseAt);
        EXPECT_EQ(s.click, result.click) << s.what;
        EXPECT_EQ(s.doubleClick, result.doubleClick) << s.what;
        if (result.click) {
            EXPECT_EQ(s.pressX, result.clickX) << s.what;
            EXPECT_EQ(s.pressY, result.clickY) << s.what;
        }
        if (result.doubleClick) {
            // The double click carries the first click's position.
            EXPECT_EQ(100, result.doubleX) << s.what;
            EXPECT_EQ(100, result.doubleY) << s.what;
        }
    }
    // Tick counts that wrap around still measure the time between.
    COBClickTracker wrapping;
    wrapping.Move(5, 5);
    wrapping.Press(5, 5, 0xFFFFFFF0u);
    // Unsigned subtraction gives 0x40 - 0xFFFFFFF0 = 0x50, a hold of 80 ms.
    EXPECT_TRUE(wrapping.Release(0x40).click);
}

TEST(WindowQueue, RecordsInOrderAndMovesCoalesced) {
    COBInputQueue queue;
    COBInputQueue::Record record;
    EXPECT_FALSE(queue.Take(record));

    COBInputQueue::Record key = {};
    key[0] = 'x';
    key[200] = 7;  // other records keep the whole buffer
    queue.Post(key.data());
    for (int x : {1, 2, 3}) {
        SOBIPMouseEvent move = OBMouseRecord(EInputCode_MouseMove, (uint32_t)x);
        queue.Post(reinterpret_cast<const char*>(&move));
    }
    SOBIPMouseEvent press = OBMouseRecord(EInputCode_MouseDown, 3);
    queue.Post(reinterpret_cast<const char*>(&press));
    SOBIPMouseEvent move = OBMouseRecord(EInputCode_MouseMove, 4);
    queue.Post(reinterpret_cast<const char*>(&move));
    // One key, three moves, a press and a move: Post keeps them all, and moves are dropped only
    // when one is taken.
    EXPECT_EQ(6u, queue.Size());

    ASSERT_TRUE(queue.Take(record));
    EXPECT_EQ('x', record[0]);
    EXPECT_EQ(7, record[200]);
    // The first of the waiting moves is delivered, the two behind it dropped.
    ASSERT_TRUE(queue.Take(record));
    EXPECT_EQ(EInputCode_MouseMove, (uint8_t)record[0]);
    EXPECT_EQ(1, reinterpret_cast<const SOBIPMouseEvent*>(record.data())->x);
    // The press ends the run of moves, so the move posted after it survives. Six records posted
    // therefore give four taken.
    ASSERT_TRUE(queue.Take(record));
    EXPECT_EQ(EInputCode_MouseDown, (uint8_t)record[0]);
    ASSERT_TRUE(queue.Take(record));
    EXPECT_EQ(4, reinterpret_cast<const SOBIPMouseEvent*>(record.data())->x);
    EXPECT_FALSE(queue.Take(record));
}

TEST(WindowQueue, EachRecordComesWithTheTimeItWasPosted) {
    COBInputQueue queue;
    SOBIPMouseEvent press = OBMouseRecord(EInputCode_MouseDown, 1);
    SOBIPMouseEvent move = OBMouseRecord(EInputCode_MouseMove, 2);
    queue.Post(reinterpret_cast<const char*>(&press), 1000);
    queue.Post(reinterpret_cast<const char*>(&move), 1010);
    // The same move is posted twice, so only the time tells which of the two was delivered.
    queue.Post(reinterpret_cast<const char*>(&move), 1020);
    COBInputQueue::Record record;
    uint32_t postedAt = 0;
    ASSERT_TRUE(queue.Take(record, &postedAt));
    EXPECT_EQ(1000u, postedAt);
    ASSERT_TRUE(queue.Take(record, &postedAt));
    EXPECT_EQ(1010u, postedAt) << "a coalesced move keeps the first one's time";
}

TEST(WindowQueue, PostedFromSeveralThreads) {
    COBInputQueue queue;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&queue, t] {
            // The records are keys, not moves, so none may be dropped and the count at the end
            // must be exact.
            COBInputQueue::Record key = {};
            for (int i = 0; i < 250; ++i) {
                key[0] = (char)('a' + t);
                queue.Post(key.data());
            }
        });
    // All posters must finish before the counting, since Take also returns false when the queue is
    // only empty for the moment. Destroying a thread that was not joined would end the program.
    for (std::thread& poster : posters) poster.join();
    int taken = 0;
    COBInputQueue::Record record;
    while (queue.Take(record)) ++taken;
    // Four threads with 250 records each.
    EXPECT_EQ(1000, taken);
}
