#include "ob_string_break.h"

#include <climits>
#include <cstring>
#include <vector>

#include "ob_string_break_edition.h"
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

// The characters of a line, read as far as they are asked for and never
// past the line's last one (the end of the text or a line feed), each with
// the width the line would have through it. Widths are measured once each.
class CLineWalk {
public:
    CLineWalk(const char* text, int end, const OBMeasureText& measure) : m_text(text), m_end(end), m_measure(measure) {}

    // The character at `i`, or the line's last one when the line ends before it.
    int Reach(int i) {
        while ((int)m_chars.size() <= i && (m_chars.empty() || !IsLast((int)m_chars.size() - 1))) {
            const int pos = m_chars.empty() ? 0 : m_chars.back().pos + m_chars.back().length;
            m_chars.push_back(At(m_text, pos, m_end));
            m_widths.push_back(kUnmeasured);
        }
        return i < (int)m_chars.size() ? i : (int)m_chars.size() - 1;
    }
    const Character& operator[](int i) const { return m_chars[(size_t)i]; }
    bool IsLast(int i) const { return m_chars[(size_t)i].length == 0 || m_chars[(size_t)i].code == kLineFeed; }

    // The width through character i (up to the end of the text for the
    // end). Spaces that follow a space add no width: they have the width
    // of the first space of their run.
    int Width(int i) {
        while (i > 0 && IsSpace(m_chars[(size_t)i]) && IsSpace(m_chars[(size_t)i - 1])) --i;
        int& width = m_widths[(size_t)i];
        if (width == kUnmeasured) width = m_measure(m_text, m_chars[(size_t)i].pos + m_chars[(size_t)i].length);
        return width;
    }

    // Whether a line may break after character i (one that is followed by
    // another character or the end).
    bool BreaksAfter(int i) const {
        const Character& c = m_chars[(size_t)i];
        const Character& next = m_chars[(size_t)i + 1];
        return IsSpace(c) || Utf8IsPunctuation(c.bytes) ||
               (Utf8IsWideChar(c.bytes) && !(next.length && Utf8IsPunctuation(next.bytes)));
    }

private:
    static constexpr int kUnmeasured = INT_MIN;
    const char* m_text;
    const int m_end;
    const OBMeasureText& m_measure;
    std::vector<Character> m_chars;
    std::vector<int> m_widths;
};

}  // namespace

void OBGetStringBreak(const char* text, int bytes, int maxWidth, const OBMeasureText& measure, int* lineWidth,
                      int* lineLength, const char** nextLine) {
    *lineWidth = 0;
    *lineLength = 0;
    *nextLine = nullptr;
    if (!text) return;
    const int end = bytes < 0 ? (int)std::strlen(text) : bytes;
    CLineWalk walk(text, end, measure);

    // The first character through which the line is wider than maxWidth.
    // Widths grow with every character, so it is found with a number of
    // measurements that grows with the logarithm of the line's length:
    // doubling the characters taken until one does not fit, then halving
    // the gap between the last that fit and it.
    int fits = -1, over = -1;
    for (int i = 0; over < 0; i = 2 * i + 1) {
        const int at = walk.Reach(i);
        if (walk.Width(at) > maxWidth) {
            over = at;
        } else {
            fits = at;
            if (walk.IsLast(at)) break;
        }
    }
    if (over < 0) {
        // The whole line fits: up to the end of the text, or through its line feed.
        const Character& last = walk[fits];
        *lineWidth = walk.Width(fits);
        *lineLength = last.length ? fits + 1 : fits;
        *nextLine = last.length ? text + last.pos + last.length : nullptr;
        return;
    }
    while (over - fits > 1) {
        const int middle = fits + (over - fits) / 2;
        if (walk.Width(middle) > maxWidth) over = middle;
        else fits = middle;
    }

    // The line ends at the last break before the character that did not fit.
    for (int i = over - 1; i >= 0; --i) {
        if (!walk.BreaksAfter(i)) continue;
        *lineWidth = walk.Width(i);
        *lineLength = i + 1;
        *nextLine = text + walk[i + 1].pos;
        return;
    }
    // Without a break the line stays empty where the build keeps words whole.
    if (!kOBStringBreakCutsWords) return;
    const Character& c = walk[over];
    if (over == 0) {
        // Not even the first character fits: it makes a line of its own, so
        // that a caller going on at the next line loses nothing.
        *lineWidth = c.length ? walk.Width(0) : 0;
        *lineLength = c.length ? 1 : 0;
        *nextLine = c.length ? text + c.pos + c.length : nullptr;
        return;
    }
    // A word longer than the line: break after its last character that fits.
    *lineWidth = walk.Width(over - 1);
    *lineLength = over;
    *nextLine = text + c.pos;
}
