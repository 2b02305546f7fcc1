#include "ob_string_break.h"

#include <cstring>

#include "util.h"

namespace {

const int kLineFeed = 10;
const int kSpace = 32;
const int kIdeographicSpace = 0x3000;

// One character of the text: where it starts and how many bytes it has,
// cut at a NUL inside it and at the end of the text; 0 bytes at the end.
struct Character {
    int pos = 0;
    int length = 0;
    int code = 0;  // UTF-16 value
    char bytes[8] = {};
};

Character At(const char* text, int pos, int end) {
    Character c;
    c.pos = pos;
    if (pos >= end || text[pos] == 0) return c;
    int length = Utf8GetWordLength(text + pos);
    if (length > end - pos) length = end - pos;
    int whole = 0;
    while (whole < length && (whole == 0 || text[pos + whole] != 0)) ++whole;
    c.length = whole;
    // The classes and the value read a NUL-terminated copy, so that a
    // character cut short is never read beyond.
    std::memcpy(c.bytes, text + pos, (size_t)whole);
    c.code = Utf8WordToUtf16(c.bytes);
    // A form with no UTF-16 value (4 to 6 bytes, or cut short) ends the text.
    if (c.code == 0) c.length = 0;
    return c;
}

bool IsSpace(const Character& c) { return c.code == kSpace || c.code == kIdeographicSpace; }

}  // namespace

void OBGetStringBreak(const char* text, int bytes, int maxWidth, const OBMeasureText& measure, int* lineWidth,
                      int* lineLength, const char** nextLine) {
    *lineWidth = 0;
    *lineLength = 0;
    *nextLine = nullptr;
    if (!text) return;
    const int end = bytes < 0 ? (int)std::strlen(text) : bytes;
    // Width through the character at `pos` (up to the end when there is none).
    auto widthThrough = [&](const Character& c) { return measure(text, c.pos + c.length); };

    Character c = At(text, 0, end);
    int width = widthThrough(c);
    int count = 0;
    int lastWidth = 0;
    Character last;
    bool broke = false;
    while (width <= maxWidth) {
        if (c.length == 0) {
            // The end of the text, by its NUL or its byte count.
            *lineWidth = width;
            *lineLength = count;
            *nextLine = nullptr;
            return;
        }
        if (c.code == kLineFeed) {
            *lineWidth = width;
            *lineLength = count + 1;
            *nextLine = text + c.pos + c.length;
            return;
        }
        Character next = At(text, c.pos + c.length, end);
        bool breakAfter = IsSpace(c) || Utf8IsPunctuation(c.bytes) ||
                          (Utf8IsWideChar(c.bytes) && !(next.length && Utf8IsPunctuation(next.bytes)));
        ++count;
        if (breakAfter) {
            *lineWidth = width;
            *lineLength = count;
            *nextLine = text + next.pos;
            broke = true;
        }
        last = c;
        // Spaces that follow a break's space add no width.
        if (!(IsSpace(c) && next.length && IsSpace(next))) {
            lastWidth = width;
            width = widthThrough(next);
        }
        c = next;
    }
#ifndef WELKARA
    if (broke) return;
    if (count == 0) {
        // Not even the first character fits: it makes a line of its own, so
        // that a caller going on at the next line loses nothing.
        *lineWidth = c.length ? width : 0;
        *lineLength = c.length ? 1 : 0;
        *nextLine = c.length ? text + c.pos + c.length : nullptr;
        return;
    }
    // A word longer than the line: break after its last character that fits.
    *lineWidth = lastWidth;
    *lineLength = count;
    *nextLine = text + last.pos + last.length;
#else
    (void)broke;
    (void)lastWidth;
#endif
}
