// The layout text helpers and MakeFullPath on arbitrary bytes: no read past
// the text's end, and answers that agree with each other.
#include <cstdlib>
#include <cstring>
#include <string>

#include "util.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    // The input split at its first zero byte into a base and a path.
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t i = 0; i < text.size(); i += (size_t)Utf8GetWordLength(text.c_str() + i)) {
        int unit = Utf8WordToUtf16(text.c_str() + i);
        if (unit < 0 || unit > 0xFFFF) std::abort();
        if (unit == 0 && (Utf8IsWideChar(text.c_str() + i) || Utf8IsPunctuation(text.c_str() + i))) std::abort();
        if (text[i] == 0) break;
    }
    size_t zero = text.find('\0');
    std::string base = text.substr(0, zero);
    std::string path = zero == std::string::npos ? std::string() : text.substr(zero + 1);
    path = path.substr(0, path.find('\0'));
    std::string out;
    const char* full = MakeFullPath(base.c_str(), path.c_str(), out);
    if (full != path.c_str() && full != out.c_str()) std::abort();
    // A joined answer ends with the path.
    if (full == out.c_str() && (out.size() < path.size() || out.compare(out.size() - path.size(), path.size(), path) != 0))
        std::abort();
    return 0;
}
