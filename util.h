// Text and calendar helpers shared by the shell and its menu items.
//
// Every function that writes into a caller's buffer comes in two forms: the
// short form trusts the caller to pass a buffer large enough for the input
// (sizes given with each function); the bounded form takes the output size,
// never writes past it, always ends the output with a zero when it has room
// for one and cuts only between whole characters. Use the bounded form for
// anything read from a file, a tag, a pipe or another process.
#pragma once

#include <cstddef>
#include <string>

#include "OBGuid.h"
#include "OBResult.h"
#include "OBTypes.h"
#ifndef _WIN32
#include "ntfs_util.h"  // GetFileAttributes
#endif

// ---- UTF-16 and UTF-8 ------------------------------------------------------

// UTF-16 little-endian (ended by a zero unit, leading FF FE skipped) to UTF-8.
// Every unit is encoded by itself (1, 2 or 3 bytes; surrogates are not
// paired). `out` needs 3 bytes per unit plus 1.
void Utf16ToUtf8(const unsigned char* in, unsigned char* out);
// Bounded form: reads at most `inBytes` bytes (up to the zero unit) and
// returns the number of bytes written before the terminating zero.
size_t Utf16ToUtf8(const unsigned char* in, size_t inBytes, unsigned char* out, size_t outSize);

// The same for big-endian input (leading FE FF skipped).
void Utf16BeToUtf8(const unsigned char* in, unsigned char* out);
size_t Utf16BeToUtf8(const unsigned char* in, size_t inBytes, unsigned char* out, size_t outSize);

// Zero-terminated UTF-8 to UTF-16 little-endian ended by a zero unit. 2- and
// 3-byte sequences give one unit; 4- to 6-byte sequences are dropped; any
// other byte (ASCII, a stray continuation byte, or the lead of a sequence
// cut short) gives the unit of the same value. `out` needs 2 bytes per input
// byte plus 2.
void Utf8ToUtf16(const unsigned char* in, unsigned char* out);
// Bounded form: reads at most `inBytes` bytes; returns the bytes written
// before the zero unit (which needs 2 bytes of room).
size_t Utf8ToUtf16(const unsigned char* in, size_t inBytes, unsigned char* out, size_t outSize);

// Length of the sequence led by *p, from the lead byte alone (1 to 6).
int Utf8GetWordLength(const char* p);
// Index of the character after the one at `i`; never steps past the zero
// that ends `s`.
int Utf8GetNextIndex(const char* s, int i);
// Index of the character that ends before `i` (`i` itself when below 1).
int Utf8GetPreviousIndex(const char* s, int i);

// The UTF-16 unit of the character whose UTF-8 sequence starts at `p`
// (1- to 3-byte forms; a 4- to 6-byte form gives 0, a stray continuation
// byte or any other single byte itself, a sequence cut short by the end of
// the text 0). Continuation bytes are not checked beyond that.
int Utf8WordToUtf16(const char* p);
// Whether that character is wide when drawn (Hangul, CJK, full-width forms
// and the other ranges of the Windows text layout).
BOOL Utf8IsWideChar(const char* p);
// Whether that character is punctuation, where a line may be broken
// (the space is not).
BOOL Utf8IsPunctuation(const char* p);

// Resolves a file or URL reference of a layout read from `base`: `path`
// itself when the base is empty, when the path is an "http://" address or a
// drive-letter path ("C:\..."), or (a path starting with "/") when the base
// is no web address; a "/" path behind the scheme and host of a web base;
// any other path behind the base's folder (up to its last "/" or ""), used
// for a local base only when that file or folder exists. Returns `path` or
// the text of `out`.
const char* MakeFullPath(const char* base, const char* path, std::string& out);

// ---- DOS line ends ---------------------------------------------------------

// Copies `len` bytes turning CR into LF, or dropping the CR when an LF stands
// next to it; 2- and 3-byte UTF-8 sequences are copied whole. Any other byte
// of 0x80 or above stops the copy with result 0 (the output written so far
// is still zero-terminated); else 1. `out` needs `len` + 1 bytes.
int DosToUnix(const char* in, int len, char* out);
int DosToUnix(const char* in, int len, char* out, size_t outSize);

// ---- Base64 and quoted-printable --------------------------------------------

void Base64EncodeBasis(const unsigned char* in3, char* out4);
// Characters outside the alphabet, like the pad "=", count as 0.
void Base64DecodeBasis(const char* in4, unsigned char* out3);

// Standard alphabet with "=" padding, no line breaks, zero-terminated.
// Returns the number of characters. `out` needs 4 * ((len + 2) / 3) + 1 bytes;
// the bounded form writes whole groups of 4 only.
int Base64Encode(const unsigned char* in, int len, char* out);
int Base64Encode(const unsigned char* in, int len, char* out, size_t outSize);

// Skips CR, LF, blanks and tabs before each group of 4; a group ending in
// "==" gives 1 byte, in "=" 2, else 3; an incomplete last group is ignored.
// The output is zero-terminated; returns the number of bytes decoded.
// `out` needs 3 * (len / 4) + 1 bytes.
int Base64Decode(const char* in, int len, char* out);
int Base64Decode(const char* in, int len, char* out, size_t outSize);

// Decodes groups of 4 (nothing skipped) into the file `path`, created or
// truncated. 1 on success, 0 when the file cannot be opened or written.
int Base64DecodeToFile(const char* in, int len, const char* path);

// "=" and two hexadecimal digits become that byte; "=" before a line end is
// a soft line break and vanishes; every other byte is copied. Zero-terminated;
// returns the number of bytes written. `out` needs `len` + 1 bytes.
int DecodeQuotedPrintable(const char* in, int len, char* out);
int DecodeQuotedPrintable(const char* in, int len, char* out, size_t outSize);

// ---- Calendar (Gregorian; months 1-12; packed dates year*10000+month*100+day)

// Days of the month; 0 for a month outside 1-12.
int GetDaysOfMonth(int year, int month);
// Weekday (0 = Sunday) of the month's first day; -1 for a month outside 1-12.
int GetFirstDayOfMonth(int year, int month);
// Weekday (0 = Sunday) of a date.
int GetWeekDay(int year, int month, int day);
// Days from the first date to the second; negative when the second is earlier.
int DayDiff(int y1, int m1, int d1, int y2, int m2, int d2);
// The packed date `n` days later / earlier.
int GetIncDay(int year, int month, int day, int n);
int GetDecDay(int year, int month, int day, int n);

// ---- GUID text -------------------------------------------------------------

// "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}" in lower case, in a buffer of the
// calling thread that stays valid until that thread's next call.
void GUIDToString(const GUID& g, const char** text);

// Reads the registry form, braces optional, either letter case. S_OK when all
// five groups were read; S_FALSE when the text ends early (the groups read are
// stored, the missing fields keep their values); E_INVALIDARG when a group is
// empty, holds anything but hexadecimal digits, is longer than its field, or
// text follows the closing brace: then `g` is left unchanged.
HRESULT StringToGUID(const char* text, GUID* g);

// ---- Comparison and URLs -----------------------------------------------------

// Natural order: runs of digits compare by value (at equal value the run with
// more digits first); other bytes as signed characters; punctuation before
// letters and digits; ASCII before bytes of 0x80 and above; a prefix first.
// Returns -1, 0 or 1.
int strcmpex(const char* a, const char* b);

// Percent-escapes every byte but 0-9, a-z and A-Z (as "%XX", upper case),
// after converting `src` from UTF-8 to the character set `tocode` when that
// is not "UTF-8" and the conversion is exact; otherwise `src` is used as is.
void UrlEscape(const char* tocode, const char* src, std::string* out);
