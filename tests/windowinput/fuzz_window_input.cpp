// The provider's bookkeeping over random posted records: each input byte
// picks a record to post, a take, or a mouse step with its tick count;
// takes never hand out more than was posted, moves never follow moves.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ob_window_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    COBInputQueue queue;
    COBClickTracker clicks;
    size_t posted = 0, taken = 0;
    uint32_t now = 0;
    bool lastWasMove = false;
    for (size_t i = 0; i + 2 < size; i += 3) {
        const uint8_t op = data[i], a = data[i + 1], b = data[i + 2];
        now += b;
        char record[OB_INPUT_RECORD_MAX_SIZE] = {};
        switch (op % 4) {
        case 0: {  // any record another process might post
            record[0] = (char)a;
            std::memset(record + 1, b, sizeof record - 1);
            queue.Post(record);
            ++posted;
            lastWasMove = false;
            break;
        }
        case 1: {  // a mouse record of the window
            SOBIPMouseEvent event = OBMouseRecord((uint8_t)(EInputCode_MouseMove + a % 3), (uint32_t)(b << 16 | a));
            std::memcpy(record, &event, sizeof event);
            queue.Post(record);
            ++posted;
            lastWasMove = false;
            break;
        }
        case 2: {  // the provider takes one
            COBInputQueue::Record got;
            if (!queue.Take(got)) break;
            ++taken;
            const bool move = (uint8_t)got[0] == EInputCode_MouseMove;
            // The moves behind a taken move were dropped: without a post
            // since, the next record taken is no move.
            if (lastWasMove && move) std::abort();
            lastWasMove = move;
            if (OBIsWindowMouseRecord(got.data())) {
                SOBIPMouseEvent event;
                std::memcpy(&event, got.data(), sizeof event);
                if (event.type == EInputCode_MouseMove) clicks.Move(event.x, event.y);
                if (event.type == EInputCode_MouseDown) clicks.Press(event.x, event.y, now);
                if (event.type == EInputCode_MouseUp) {
                    COBClickTracker::Result result = clicks.Release(now);
                    if (result.doubleClick && !result.click) std::abort();
                }
            }
            break;
        }
        default: {  // a key of the table or not
            SOBKeyState state;
            state.capsLock = b & 1;
            state.numLock = b & 2;
            state.shift = b & 4;
            int length = OBTranslateVirtualKey(a, b & 8, state, record);
            if (length != 0 && length != 3 && length != 4) std::abort();
            if (length && record[length - 1] != 0) std::abort();
        }
        }
        if (taken > posted) std::abort();
    }
    return 0;
}
