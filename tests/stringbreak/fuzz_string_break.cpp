// Line breaking over arbitrary bytes given by count, without a NUL: every
// line moves on, and nothing past the count is read (AddressSanitizer).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ob_string_break.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int maxWidth = data[0];
    std::vector<char> text(data + 1, data + size);  // exactly the bytes, no NUL after them
    const int bytes = (int)text.size();
    const char* start = text.data();
    // Three pixels a byte; the prefix asked for must lie within the text.
    OBMeasureText measure = [&](const char* from, int length) {
        if (length < 0 || from + length > start + bytes) std::abort();
        return 3 * length;
    };
    const char* at = start;
    for (int lines = 0; at && lines <= bytes; ++lines) {
        int width = 0, length = 0;
        const char* next = nullptr;
        const int left = bytes - (int)(at - start);
        OBGetStringBreak(at, left, maxWidth, measure, &width, &length, &next);
        if (next && (next <= at || next > start + bytes)) std::abort();
        if (length < 0 || length > left) std::abort();
        at = next;
    }
    return 0;
}
