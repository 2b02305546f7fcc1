/*
 * Converts UTF-8 in two steps, first to UTF-16 and then to the code page that a case-blind lookup
 * finds for the name, and reports failure where the system had to approximate. The output buffer
 * is sized before converting, so a result that does not fit fails instead of growing it. Path
 * tests go through UTF-16 as well.
 */
#include <sys/stat.h>

#include <cstring>

#include "OBWindows.h"
#include "util_convert.h"

namespace {

struct CharsetCodePage {
    const char* name;
    UINT codePage;
};

// The character sets the callers name, by their iconv names.
const CharsetCodePage kCodePages[] = {
    {"GB2312", 936},      {"GBK", 936},          {"CP936", 936},          {"GB18030", 54936},
    {"BIG5", 950},        {"CP950", 950},        {"SHIFT_JIS", 932},      {"SJIS", 932},
    {"CP932", 932},       {"EUC-JP", 20932},     {"EUC-KR", 949},         {"CP949", 949},
    {"ISO-8859-1", 28591}, {"LATIN1", 28591},    {"WINDOWS-1252", 1252},  {"CP1252", 1252},
    {"ASCII", 20127},     {"US-ASCII", 20127},    {"UTF-16LE", 1200},
};

// Code page 1200 is the system's own wide text.
const UINT kUtf16LittleEndian = 1200;

bool SameName(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? (char)(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? (char)(*b - 32) : *b;
        if (x != y) return false;
    }
    // Both strings must end together: "GBK" against "GB" leaves the loop with 'K' against the
    // terminator and does not match.
    return *a == *b;
}

}  // namespace

bool OBConvertFromUtf8Exactly(const char* tocode, const char* src, std::vector<char>* out, size_t* produced) {
    UINT codePage = 0;
    for (const CharsetCodePage& entry : kCodePages)
        if (SameName(entry.name, tocode)) codePage = entry.codePage;
    if (!codePage) return false;
    const size_t len = std::strlen(src);
    out->assign(2 * len + 2, 0);
    *produced = 0;
    // MultiByteToWideChar fails on a length of 0, so empty text has to succeed before it.
    if (len == 0) return true;
    int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, src, (int)len, nullptr, 0);
    if (units <= 0) return false;
    std::vector<wchar_t> wide((size_t)units);
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, src, (int)len, wide.data(), units);
    if (codePage == kUtf16LittleEndian) {
        // This fits, as a UTF-8 byte gives at most one 2-byte unit: 3 bytes of ASCII become 6,
        // within the 8 allotted.
        std::memcpy(out->data(), wide.data(), wide.size() * sizeof(wchar_t));
        *produced = wide.size() * sizeof(wchar_t);
        return true;
    }
    BOOL approximated = FALSE;
    // Best-fit mapping would approximate; the default character marks what
    // has no exact form. GB18030 has a form for every character and takes
    // neither.
    bool complete = codePage == 54936;
    int bytes = WideCharToMultiByte(codePage, complete ? 0 : WC_NO_BEST_FIT_CHARS, wide.data(), units, out->data(),
                                    (int)out->size(), nullptr, complete ? nullptr : &approximated);
    if (bytes <= 0) return false;
    *produced = (size_t)bytes;
    return !approximated;
}

bool OBPathExists(const char* path) {
    // The length of -1 counts the terminator too, which _wstat needs.
    int units = MultiByteToWideChar(CP_UTF8, 0, path, -1, nullptr, 0);
    if (units <= 0) return false;
    std::vector<wchar_t> wide((size_t)units);
    MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), units);
    struct _stat st;
    return _wstat(wide.data(), &st) == 0;
}
