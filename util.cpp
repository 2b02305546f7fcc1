/*
 * Converts text between UTF-16, UTF-8, DOS line ends, Base64 and quoted-printable, and also
 * handles dates, GUID text, natural ordering, character classes, path resolution and URL escaping.
 * Most converters keep their logic in one worker in the unnamed namespace. The short and bounded
 * public forms both forward to it, and the short ones pass a size so large that the room checks do
 * not trigger. Date shifts turn a date into a day number, add or subtract, and turn the result
 * back into a packed date. The character class tests decode one UTF-8 character and look it up in
 * range tables. The only state kept between calls is the per-thread GUID text buffer.
 */
#include "util.h"
#include "util_convert.h"
#include "ob_byte_order.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The short forms pass this as the output size: the caller guarantees room.
const size_t kRoomEnough = SIZE_MAX;

// These tests cover ASCII only and do not depend on the locale. They take unsigned char so that
// bytes of 0x80 and above do not arrive as negative numbers.
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAlnum(unsigned char c) { return IsDigit(c) || IsAlpha(c); }
// Printable ASCII that is neither a letter nor a digit.
bool IsPunct(unsigned char c) { return c > 0x20 && c < 0x7F && !IsAlnum(c); }
// Continuation bytes have 10 as their top two bits, which is the range 0x80 to 0xBF.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Gives -1 for anything but a hexadecimal digit, so callers test the sign before they shift the
// value into a byte.
int HexValue(unsigned char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of a UTF-8 sequence from its lead byte.
int SequenceLength(unsigned char b) {
    // Each mask keeps one bit more than the run of ones it looks for, so the zero after the run is
    // checked too: 0xE4 & 0xF0 is 0xE0, which gives 3. ASCII, continuation bytes, 0xFE and 0xFF
    // match no test and count as 1.
    if ((b & 0xFE) == 0xFC) return 6;
    if ((b & 0xFC) == 0xF8) return 5;
    if ((b & 0xF8) == 0xF0) return 4;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xE0) == 0xC0) return 2;
    return 1;
}

// ---- UTF ----

size_t Utf16ToUtf8Impl(const unsigned char* in, size_t inBytes, bool bigEndian, unsigned char* out,
                       size_t outSize) {
    // Without room for even the terminating zero nothing may be written, and the final out[o] = 0
    // relies on this check.
    if (outSize == 0) return 0;
    const unsigned char bom0 = bigEndian ? 0xFE : 0xFF;
    const unsigned char bom1 = bigEndian ? 0xFF : 0xFE;
    size_t i = 0;
    // Only a mark in the expected byte order is skipped; one in the opposite order is converted
    // like any other unit.
    if (inBytes >= 2 && in[0] == bom0 && in[1] == bom1) i = 2;
    size_t o = 0;
    // Needs two whole bytes per unit, so an odd last byte is ignored.
    for (; i + 1 < inBytes; i += 2) {
        const unsigned u = bigEndian ? OBGetBE16(in + i) : OBGetLE16(in + i);
        if (u == 0) break;
        unsigned char seq[3];
        size_t n;
        if (u < 0x80) {
            seq[0] = (unsigned char)u;
            n = 1;
        } else if (u < 0x800) {
            // 0x00E9 becomes C3 A9: 0xE9 >> 6 is 3, and the low six bits are 0x29.
            seq[0] = (unsigned char)(0xC0 | u >> 6);
            seq[1] = (unsigned char)(0x80 | (u & 0x3F));
            n = 2;
        } else {
            // 0x20AC becomes E2 82 AC: the top 4 bits are 2, the middle 6 bits 0x02 and the low 6
            // bits 0x2C.
            seq[0] = (unsigned char)(0xE0 | u >> 12);
            seq[1] = (unsigned char)(0x80 | ((u >> 6) & 0x3F));
            seq[2] = (unsigned char)(0x80 | (u & 0x3F));
            n = 3;
        }
        // The extra 1 keeps a byte for the final zero. It also keeps o below outSize, so the
        // subtraction cannot wrap round.
        if (outSize - o < n + 1) break;
        std::memcpy(out + o, seq, n);
        o += n;
    }
    out[o] = 0;
    return o;
}

size_t Utf8ToUtf16Impl(const unsigned char* in, size_t inBytes, unsigned char* out, size_t outSize) {
    if (outSize < 2) return 0;
    size_t i = 0;
    size_t o = 0;
    while (i < inBytes && in[i] != 0) {
        const unsigned char b = in[i];
        size_t n = SequenceLength(b);
        // A sequence cut short (by the end of the text or a byte that does not
        // continue it) leaves its lead byte on its own.
        for (size_t k = 1; k < n; ++k) {
            // For E2 82 41 the third byte fails this test, so E2 becomes a unit by itself. The
            // next rounds then treat 82 and 41 separately, and no input byte is swallowed.
            if (i + k >= inBytes || !IsContinuation(in[i + k])) {
                n = 1;
                break;
            }
        }
        unsigned unit = b;
        if (n == 2) unit = (b & 0x1Fu) << 6 | (in[i + 1] & 0x3Fu);
        if (n == 3) unit = (b & 0x0Fu) << 12 | (in[i + 1] & 0x3Fu) << 6 | (in[i + 2] & 0x3Fu);
        // The input index moves on before the 4- to 6-byte forms are skipped; otherwise the
        // continue would meet the same sequence for ever.
        i += n;
        if (n >= 4) continue;  // beyond the 16-bit range: dropped
        // Two bytes for this unit and two for the zero unit that ends the text.
        if (outSize - o < 4) break;
        out[o] = (unsigned char)(unit & 0xFF);
        out[o + 1] = (unsigned char)(unit >> 8);
        o += 2;
    }
    out[o] = 0;
    out[o + 1] = 0;
    return o;
}

// ---- DOS line ends ----

int DosToUnixImpl(const char* in, int len, char* out, size_t outSize) {
    size_t o = 0;
    bool full = outSize == 0;
    // Once a piece does not fit, nothing more is written, but the rest is
    // still checked so the result does not depend on the output size.
    auto put = [&](const char* piece, size_t n) {
        // Strictly greater, because one byte must stay free for the final zero.
        if (!full && outSize - o > n) {
            std::memcpy(out + o, piece, n);
            o += n;
        } else {
            // Stays set, so a shorter piece later on cannot slip in behind one that was left out.
            full = true;
        }
    };
    int result = 1;
    for (int i = 0; i < len;) {
        const unsigned char c = (unsigned char)in[i];
        if (c == '\r') {
            // Both neighbours are looked up in the input, not the output. CR LF and LF CR
            // therefore each give one LF, the one copied by the ordinary path below, while a lone
            // CR is replaced here.
            const bool besideLf = (i > 0 && in[i - 1] == '\n') || (i + 1 < len && in[i + 1] == '\n');
            if (!besideLf) put("\n", 1);
            ++i;
            continue;
        }
        // The length comes from the lead byte alone; 0 marks a stray continuation byte or a lead
        // of 0xF0 and above, which ends the copy.
        int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 0;
        if (n == 0) {
            result = 0;
            break;
        }
        // A sequence that runs past the end of the input is copied as far as it goes, so nothing
        // beyond len is read.
        if (n > len - i) n = len - i;
        put(in + i, (size_t)n);
        i += n;
    }
    if (outSize > 0) out[o] = 0;
    return result;
}

// ---- Base64 ----

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

unsigned Base64Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (IsDigit(c)) return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    // The same value as for 'A', so the result cannot tell padding from data. NextBase64Group
    // looks at the characters themselves to count the real bytes.
    return 0;
}

bool IsBase64Space(char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

// Decodes the group of 4 at *pos into `bytes` and moves past it; returns the
// number of bytes it stands for, or 0 when no whole group is left.
int NextBase64Group(const char* in, int len, int* pos, bool skipSpace, unsigned char bytes[3]) {
    // Blanks are passed over only here, in front of a group; the four characters that follow are
    // taken as they stand.
    if (skipSpace) {
        while (*pos < len && IsBase64Space(in[*pos])) ++*pos;
    }
    if (len - *pos < 4) return 0;
    const char* g = in + *pos;
    *pos += 4;
    // Always fills all three bytes, with pads decoded as zero bits; the return value says how many
    // of them count. "TQ==" gives 'M' and two zero bytes, and the result is 1.
    Base64DecodeBasis(g, bytes);
    if (g[3] != '=') return 3;
    return g[2] == '=' ? 1 : 2;
}

int Base64EncodeImpl(const unsigned char* in, int len, char* out, size_t outSize) {
    if (outSize == 0) return 0;
    size_t o = 0;
    // More than 4 bytes must be left: four characters and the final zero.
    for (int i = 0; i < len && outSize - o > 4; i += 3) {
        const int n = len - i < 3 ? len - i : 3;
        // Zero filling gives a short last group defined low bits. The single byte 0x4D is first
        // encoded as "TQAA", and the two lines below turn that into "TQ==".
        unsigned char group[3] = {0, 0, 0};
        std::memcpy(group, in + i, (size_t)n);
        Base64EncodeBasis(group, out + o);
        if (n < 3) out[o + 3] = '=';
        if (n < 2) out[o + 2] = '=';
        o += 4;
    }
    out[o] = 0;
    return (int)o;
}

int Base64DecodeImpl(const char* in, int len, char* out, size_t outSize) {
    if (outSize == 0) return 0;
    size_t o = 0;
    int pos = 0;
    unsigned char bytes[3];
    // Groups are decoded into a local array because the decoder writes three bytes even when the
    // group stands for one or two, which could overrun the output.
    for (int n; (n = NextBase64Group(in, len, &pos, true, bytes)) > 0;) {
        // One byte stays reserved for the zero. When a group does not fit whole, the part that
        // fits is kept and decoding ends.
        const size_t room = outSize - 1 - o;
        const size_t take = (size_t)n < room ? (size_t)n : room;
        std::memcpy(out + o, bytes, take);
        o += take;
        if (take < (size_t)n) break;
    }
    out[o] = 0;
    return (int)o;
}

// ---- Quoted-printable ----

int DecodeQuotedPrintableImpl(const char* in, int len, char* out, size_t outSize) {
    if (outSize == 0) return 0;
    size_t o = 0;
    for (int i = 0; i < len;) {
        unsigned char c = (unsigned char)in[i];
        if (c == '=') {
            // Both digits must lie inside the input, so "=4" at the very end is not decoded. "=41"
            // gives 'A'.
            if (i + 2 < len && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
                c = (unsigned char)(HexValue(in[i + 1]) << 4 | HexValue(in[i + 2]));
                i += 3;
            } else if (i + 1 < len && in[i + 1] == '\n') {
                i += 2;
                continue;
            } else if (i + 2 < len && in[i + 1] == '\r' && in[i + 2] == '\n') {
                i += 3;
                continue;
            } else {
                // An "=" that starts neither an escape nor a soft line break is copied as it is,
                // and the bytes after it are handled normally.
                ++i;
            }
        } else {
            ++i;
        }
        if (outSize - o < 2) break;
        out[o++] = (char)c;
    }
    out[o] = 0;
    return (int)o;
}

// ---- Calendar ----

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Days since 1 March of year 0 of the proleptic Gregorian calendar; months
// and days outside their range carry over.
long long DayNumber(int year, int month, int day) {
    long long y = year;
    long long m = month;
    // Moves whole years out of the month. Division truncates towards zero, so the second form is
    // needed to round down below 1: month 13 is month 1 of the next year, and month 0 is month 12
    // of the year before.
    y += (m - 1) >= 0 ? (m - 1) / 12 : (m - 12) / 12;
    m = ((m - 1) % 12 + 12) % 12 + 1;
    // January and February count as the end of the previous year, so a leap day is the last day of
    // its year and does not shift the months after it.
    if (m <= 2) y -= 1;
    // An era is 400 years, or 146097 days, after which the calendar repeats. Subtracting 399 first
    // makes the division round down for negative years, so yearOfEra stays within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yearOfEra = y - era * 400;
    // (153 * k + 2) / 5 is the number of days before the k-th month after March: 31 for April (k =
    // 1) and 61 for May (k = 2). The day is simply added, which lets it carry over.
    const long long dayOfYear = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra;
}

// The inverse of DayNumber; the result is packed as year, month and day in decimal digits.
int PackedDate(long long dayNumber) {
    const long long era = (dayNumber >= 0 ? dayNumber : dayNumber - 146096) / 146097;
    const long long dayOfEra = dayNumber - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year. The last term
    // matters only on day 146096, the final leap day of the era: 146096 - 100 + 4 - 1 is 145999,
    // giving year 399, where 146000 would give 400.
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Undoes the month formula of DayNumber: day 30 gives 152 / 153 = 0, still March, and day 31
    // gives 157 / 153 = 1, April.
    const long long mp = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    // January and February return to the calendar year that DayNumber moved them out of.
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return (int)(year * 10000 + month * 100 + day);
}

// The % operator keeps the sign of its left side, so -1 % 7 is -1; adding 7 and reducing again
// gives 6.
int Mod7(long long v) { return (int)(((v % 7) + 7) % 7); }

}  // namespace

// ---- UTF-16 and UTF-8 ----

void Utf16ToUtf8(const unsigned char* in, unsigned char* out) {
    // The input size is unlimited as well, so only a zero unit ends the reading; the input must
    // contain one.
    Utf16ToUtf8Impl(in, kRoomEnough, false, out, kRoomEnough);
}

size_t Utf16ToUtf8(const unsigned char* in, size_t inBytes, unsigned char* out, size_t outSize) {
    return Utf16ToUtf8Impl(in, inBytes, false, out, outSize);
}

void Utf16BeToUtf8(const unsigned char* in, unsigned char* out) {
    Utf16ToUtf8Impl(in, kRoomEnough, true, out, kRoomEnough);
}

size_t Utf16BeToUtf8(const unsigned char* in, size_t inBytes, unsigned char* out, size_t outSize) {
    return Utf16ToUtf8Impl(in, inBytes, true, out, outSize);
}

void Utf8ToUtf16(const unsigned char* in, unsigned char* out) { Utf8ToUtf16Impl(in, kRoomEnough, out, kRoomEnough); }

size_t Utf8ToUtf16(const unsigned char* in, size_t inBytes, unsigned char* out, size_t outSize) {
    return Utf8ToUtf16Impl(in, inBytes, out, outSize);
}

int Utf8GetWordLength(const char* p) { return SequenceLength((unsigned char)*p); }

int Utf8GetNextIndex(const char* s, int i) {
    // At the terminator the index stays put, so a caller that loops must test for the zero itself.
    if (s[i] == 0) return i;
    const int n = Utf8GetWordLength(s + i);
    int k = 1;
    while (k < n && s[i + k] != 0) ++k;
    return i + k;
}

int Utf8GetPreviousIndex(const char* s, int i) {
    if (i < 1) return i;
    // Steps back over continuation bytes to the lead byte, stopping at index 0 at the latest. In
    // "a" followed by C3 A9, index 3 leads to 1.
    int j = i - 1;
    while (j > 0 && IsContinuation((unsigned char)s[j])) --j;
    return j;
}

// ---- DOS line ends ----

int DosToUnix(const char* in, int len, char* out) { return DosToUnixImpl(in, len, out, kRoomEnough); }

int DosToUnix(const char* in, int len, char* out, size_t outSize) { return DosToUnixImpl(in, len, out, outSize); }

// ---- Base64 and quoted-printable ----

void Base64EncodeBasis(const unsigned char* in3, char* out4) {
    // Splits 24 bits into four groups of six, high bits first: "Man" gives "TWFu". Exactly four
    // characters are written, without a zero.
    out4[0] = kBase64[in3[0] >> 2];
    out4[1] = kBase64[(in3[0] & 0x03) << 4 | in3[1] >> 4];
    out4[2] = kBase64[(in3[1] & 0x0F) << 2 | in3[2] >> 6];
    out4[3] = kBase64[in3[2] & 0x3F];
}

void Base64DecodeBasis(const char* in4, unsigned char* out3) {
    // Joins four 6-bit values into one 24-bit number, which is then cut into three bytes, highest
    // first.
    const unsigned v = Base64Value((unsigned char)in4[0]) << 18 | Base64Value((unsigned char)in4[1]) << 12 |
                       Base64Value((unsigned char)in4[2]) << 6 | Base64Value((unsigned char)in4[3]);
    out3[0] = (unsigned char)(v >> 16);
    out3[1] = (unsigned char)(v >> 8);
    out3[2] = (unsigned char)v;
}

int Base64Encode(const unsigned char* in, int len, char* out) { return Base64EncodeImpl(in, len, out, kRoomEnough); }

int Base64Encode(const unsigned char* in, int len, char* out, size_t outSize) {
    return Base64EncodeImpl(in, len, out, outSize);
}

int Base64Decode(const char* in, int len, char* out) { return Base64DecodeImpl(in, len, out, kRoomEnough); }

int Base64Decode(const char* in, int len, char* out, size_t outSize) {
    return Base64DecodeImpl(in, len, out, outSize);
}

// Input without a whole group still creates an empty file and returns 1. After a failed write the
// file stays behind with whatever reached it.
int Base64DecodeToFile(const char* in, int len, const char* path) {
    FILE* file = std::fopen(path, "wb");
    if (!file) return 0;
    bool ok = true;
    int pos = 0;
    unsigned char bytes[3];
    for (int n; ok && (n = NextBase64Group(in, len, &pos, false, bytes)) > 0;) {
        ok = std::fwrite(bytes, 1, (size_t)n, file) == (size_t)n;
    }
    // A full disk often shows only when the buffer is flushed.
    if (std::fclose(file) != 0) ok = false;
    return ok ? 1 : 0;
}

int DecodeQuotedPrintable(const char* in, int len, char* out) {
    return DecodeQuotedPrintableImpl(in, len, out, kRoomEnough);
}

int DecodeQuotedPrintable(const char* in, int len, char* out, size_t outSize) {
    return DecodeQuotedPrintableImpl(in, len, out, outSize);
}

// ---- Calendar ----

int GetDaysOfMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && IsLeapYear(year)) return 29;
    return kDays[month - 1];
}

int GetFirstDayOfMonth(int year, int month) {
    static const int kOffset[12] = {6, 2, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (month < 1 || month > 12) return -1;
    // The year terms already count the leap day of the year itself, but January and February come
    // before it, hence the step back below. For January 2024 the sum is 2522, less 1 is 2521, and
    // the remainder by 7 is 1, a Monday.
    long long v = kOffset[month - 1] + (long long)year + year / 4 - year / 100 + year / 400 + 1;
    if (month <= 2 && IsLeapYear(year)) v -= 1;
    // Reduced after the leap-year step, so a sum divisible by 7 cannot go to -1.
    return Mod7(v);
}

int GetWeekDay(int year, int month, int day) {
    // Months are numbered from March = 1, with January and February as 11 and 12 of the previous
    // year, so the leap day falls at the end. For 1 March 2024 the sum is 506 + 2024 - 20 + 5 + 2
    // + 1 = 2518, whose remainder by 7 is 5, a Friday.
    long long m = month - 2;
    long long y = year;
    if (month <= 2) {
        m = month + 10;
        y = year - 1;
    }
    // (26 m - 2) / 10 is the whole part of 2.6 m - 0.2, without rounding error.
    return Mod7(y / 4 + y - y / 100 + y / 400 + (26 * m - 2) / 10 + day);
}

int DayDiff(int y1, int m1, int d1, int y2, int m2, int d2) {
    return (int)(DayNumber(y2, m2, d2) - DayNumber(y1, m1, d1));
}

// The shift is made on the day number, so month and year ends need no special case: 28 February
// 2024 plus 2 gives 20240301.
int GetIncDay(int year, int month, int day, int n) { return PackedDate(DayNumber(year, month, day) + n); }

int GetDecDay(int year, int month, int day, int n) { return PackedDate(DayNumber(year, month, day) - n); }

// ---- GUID text ----

void GUIDToString(const GUID& g, const char** text) {
    // The text takes 38 characters (32 digits, 4 hyphens and 2 braces) plus the zero.
    thread_local char buffer[40];
    std::snprintf(buffer, sizeof buffer, "{%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x}", (unsigned)g.Data1,
                  (unsigned)g.Data2, (unsigned)g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    *text = buffer;
}

HRESULT StringToGUID(const char* text, GUID* g) {
    if (!text || !g) return E_INVALIDARG;
    std::string body = text;
    if (!body.empty() && body[0] == '{') body.erase(0, 1);
    const size_t close = body.find('}');
    if (close != std::string::npos) {
        // The closing brace must be the last character. Neither brace requires the other.
        if (close + 1 != body.size()) return E_INVALIDARG;
        body.erase(close);
    }
    // The groups between the hyphens; all must be non-empty hexadecimal.
    std::vector<std::string> groups;
    // Empty text, or just "{}", yields no groups and ends as S_FALSE. Without this test the loop
    // would store one empty group, which is rejected below.
    if (!body.empty()) {
        size_t start = 0;
        for (;;) {
            const size_t dash = body.find('-', start);
            // At the last group dash is npos, and substr cuts the oversized count down to the end
            // of the text.
            groups.push_back(body.substr(start, dash - start));
            if (dash == std::string::npos) break;
            start = dash + 1;
        }
    }
    if (groups.size() > 5) return E_INVALIDARG;
    for (const std::string& group : groups) {
        if (group.empty()) return E_INVALIDARG;
        for (char c : group) {
            if (HexValue((unsigned char)c) < 0) return E_INVALIDARG;
        }
    }
    static const size_t kWidth[3] = {8, 4, 4};
    // Works on a copy that is stored only after the last check, so a rejected text leaves *g alone
    // and absent groups keep the old values.
    GUID r = *g;
    uint32_t values[3] = {r.Data1, r.Data2, r.Data3};
    for (size_t i = 0; i < 3 && i < groups.size(); ++i) {
        // The width limit makes sure that the value fits its field and that the 16-bit casts below
        // lose nothing. Shorter groups are accepted as smaller numbers: "1F" is 0x1F.
        if (groups[i].size() > kWidth[i]) return E_INVALIDARG;
        values[i] = (uint32_t)std::strtoul(groups[i].c_str(), nullptr, 16);
    }
    r.Data1 = values[0];
    r.Data2 = (uint16_t)values[1];
    r.Data3 = (uint16_t)values[2];
    // The fourth and fifth groups are one run of 16 digits for the 8 bytes.
    std::string tail;
    for (size_t i = 3; i < groups.size(); ++i) tail += groups[i];
    // An odd number of digits would leave half a byte. A fourth group of four digits alone is
    // accepted: it sets Data4[0] and Data4[1], and the result is S_FALSE.
    if (tail.size() > 16 || tail.size() % 2 != 0) return E_INVALIDARG;
    for (size_t i = 0; i < tail.size() / 2; ++i) {
        r.Data4[i] = (uint8_t)(HexValue((unsigned char)tail[2 * i]) << 4 | HexValue((unsigned char)tail[2 * i + 1]));
    }
    *g = r;
    return groups.size() >= 3 && tail.size() == 16 ? S_OK : S_FALSE;
}

// ---- Comparison ----

int strcmpex(const char* a, const char* b) {
    // Remembers which text had the longer run at the first pair of runs equal in value but not in
    // length. It decides only when everything else is equal: "007" comes before "7", but "007b"
    // comes after "7a".
    enum { kNone, kALonger, kBLonger } tie = kNone;
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    for (;;) {
        if (*p == 0) {
            if (*q != 0) return -1;
            break;
        }
        // The class checks come before the byte comparison so that they override plain byte order.
        // The end of the text is neither punctuation nor alphanumeric, so it falls through to the
        // tests below.
        if (IsPunct(*p) && IsAlnum(*q)) return -1;
        if (IsPunct(*q) && IsAlnum(*p)) return 1;
        if (*p < 0x80 && *q >= 0x80) return -1;
        if (*p >= 0x80 && *q < 0x80) return 1;
        if (!IsDigit(*p)) {
            if (*q == 0 || IsDigit(*q)) return 1;
            // The checks above leave both bytes on the same side of 0x80, where signed and
            // unsigned order agree.
            const signed char sp = (signed char)*p;
            const signed char sq = (signed char)*q;
            if (sp != sq) return sp < sq ? -1 : 1;
            ++p;
            ++q;
            continue;
        }
        if (*q == 0) return 1;
        if (!IsDigit(*q)) return -1;
        // Runs of at most 16 digits, compared by value.
        uint64_t va = 0;
        // Stopping at 16 digits keeps the values far below the 64-bit limit. The digits left in a
        // longer run are compared as a new run in the next round.
        uint64_t vb = 0;
        int la = 0;
        int lb = 0;
        while (la < 16 && IsDigit(p[la])) va = va * 10 + (p[la++] - '0');
        while (lb < 16 && IsDigit(q[lb])) vb = vb * 10 + (q[lb++] - '0');
        if (va != vb) return va < vb ? -1 : 1;
        if (tie == kNone && la != lb) tie = la > lb ? kALonger : kBLonger;
        p += la;
        q += lb;
    }
    if (tie == kALonger) return -1;
    if (tie == kBLonger) return 1;
    return 0;
}

// ---- Text layout and layout references ----

int Utf8WordToUtf16(const char* p) {
    const unsigned char b0 = (unsigned char)p[0];
    if ((b0 & 0xFE) == 0xFC || (b0 & 0xFC) == 0xF8 || (b0 & 0xF8) == 0xF0) return 0;
    if ((b0 & 0xF0) == 0xE0) {
        // Never past the zero that ends the text.
        if (!p[1] || !p[2]) return 0;
        // The & 0x3F also removes the sign bits that a plain char of 0x80 or above may bring along
        // when it is widened to int.
        return ((b0 & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
    if ((b0 & 0xE0) == 0xC0) {
        if (!p[1]) return 0;
        return ((b0 & 0x1F) << 6) | (p[1] & 0x3F);
    }
    return b0;
}

namespace {

// Both ends belong to the range.
struct UnitRange {
    int low;
    int high;
};

bool InRanges(int unit, const UnitRange* ranges, size_t count) {
    // A plain scan, so the tables need no order; the punctuation table is in fact not sorted.
    for (size_t i = 0; i < count; ++i)
        if (unit >= ranges[i].low && unit <= ranges[i].high) return true;
    return false;
}

const UnitRange kWideRanges[] = {
    {0x1100, 0x1159}, {0x1162, 0x11A2}, {0x11A8, 0x11FF}, {0x2070, 0x2C77}, {0x2E80, 0x2FD5},
    {0x3020, 0xA4C6}, {0xAC00, 0xD7A3}, {0xE000, 0xEEB7}, {0xF3A0, 0xFA6A}, {0xFF66, 0xFFE6},
};

const UnitRange kPunctuationRanges[] = {
    {0x21, 0x2F},     {0x3A, 0x40},     {0x5B, 0x60},     {0x7B, 0x9F},     {0xA1, 0xBF},
    {0x260, 0x2FF},   {0x374, 0x385},   {0x2010, 0x2062}, {0x3001, 0x301F}, {0xFE30, 0xFE6F},
    {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40}, {0xFF5B, 0xFF65}, {0xF7, 0xF7},
    {0xD7, 0xD7},     {0xFD3E, 0xFD3F},
};

}  // namespace

BOOL Utf8IsWideChar(const char* p) {
    // Characters of four or more bytes decode to 0, which lies in neither table, so they count as
    // neither wide nor punctuation.
    return InRanges(Utf8WordToUtf16(p), kWideRanges, sizeof kWideRanges / sizeof kWideRanges[0]);
}

BOOL Utf8IsPunctuation(const char* p) {
    return InRanges(Utf8WordToUtf16(p), kPunctuationRanges, sizeof kPunctuationRanges / sizeof kPunctuationRanges[0]);
}

// The result points into path or out, so it is valid only while that one lives unchanged. path
// must not point into out, which is overwritten before path is appended.
const char* MakeFullPath(const char* base, const char* path, std::string& out) {
    if (!base || !*base || !path) return path;
    const bool webBase = std::strncmp(base, "http://", 7) == 0;
    if (path[0] == '/') {
        if (!webBase) return path;
        const char* hostEnd = std::strchr(base + 7, '/');
        out.assign(base, hostEnd ? (size_t)(hostEnd - base) : std::strlen(base));
        out += path;
        return out.c_str();
    }
    // The tests run left to right and stop at the first failure, so nothing past the end of a
    // short path is read.
    const bool drive = path[0] && path[1] == ':' && path[2] == '\\';
    if (std::strncmp(path, "http://", 7) == 0 || drive) return path;
    const char* slash = std::strrchr(base, '/');
    const char* backslash = std::strrchr(base, '\\');
    const char* cut = slash > backslash ? slash : backslash;
    if (!cut) return path;
    // The + 1 keeps the separator itself, so the path can be appended directly.
    out.assign(base, (size_t)(cut - base) + 1);
    out += path;
    if (webBase) return out.c_str();
    // When nothing exists there, out still holds the rejected candidate, so callers must use the
    // returned pointer and not out.
    return OBPathExists(out.c_str()) ? out.c_str() : path;
}

// ---- URLs ----

void UrlEscape(const char* tocode, const char* src, std::string* out) {
    if (!out) return;
    // src must not point into *out, which is emptied before src is read. A null src leaves the
    // result empty.
    out->clear();
    if (!src) return;
    const char* text = src;
    size_t length = std::strlen(src);
    std::vector<char> converted;
    size_t produced = 0;
    if (tocode && std::strcmp(tocode, "UTF-8") != 0 && OBConvertFromUtf8Exactly(tocode, src, &converted, &produced)) {
        // text now points into converted, which is therefore declared outside this block and lives
        // until the loop is done.
        text = converted.data();
        length = produced;
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < length && text[i] != 0; ++i) {
        const unsigned char c = (unsigned char)text[i];
        // Separators are escaped too: "a b/c" becomes "a%20b%2Fc". This suits a single component
        // of a URL, not a whole address.
        if (IsAlnum(c)) {
            out->push_back((char)c);
        } else {
            out->push_back('%');
            out->push_back(kHex[c >> 4]);
            out->push_back(kHex[c & 0x0F]);
        }
    }
}
