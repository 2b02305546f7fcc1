// Feeds arbitrary bytes to the text utilities: bounded forms must stay inside
// their output, the short forms inside the sizes they document, and the
// round trips must hold.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util.h"

namespace {

const unsigned char kGuard = 0xA5;
const size_t kGuardSize = 16;

// An output buffer of `size` bytes with a guard area behind it.
struct Output {
    explicit Output(size_t size) : size(size), bytes(size + kGuardSize, kGuard) {}
    unsigned char* data() { return bytes.data(); }
    char* text() { return reinterpret_cast<char*>(bytes.data()); }
    void Check() const {
        for (size_t i = size; i < bytes.size(); ++i) {
            if (bytes[i] != kGuard) std::abort();
        }
    }
    size_t size;
    std::vector<unsigned char> bytes;
};

void Expect(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t outSize = data[0] % 48;
    ++data;
    --size;
    const int len = (int)size;
    const char* chars = reinterpret_cast<const char*>(data);

    // Bounded forms.
    {
        Output out(outSize);
        Utf16ToUtf8(data, size, out.data(), outSize);
        out.Check();
        Utf16BeToUtf8(data, size, out.data(), outSize);
        out.Check();
        Utf8ToUtf16(data, size, out.data(), outSize);
        out.Check();
        DosToUnix(chars, len, out.text(), outSize);
        out.Check();
        Base64Encode(data, len, out.text(), outSize);
        out.Check();
        Base64Decode(chars, len, out.text(), outSize);
        out.Check();
        DecodeQuotedPrintable(chars, len, out.text(), outSize);
        out.Check();
    }

    // Short forms with the sizes their callers are told to provide.
    const std::string text(chars, size);  // zero-terminated, may hold zeros before
    const size_t textLen = std::strlen(text.c_str());
    {
        Output out(2 * textLen + 2);
        Utf8ToUtf16(reinterpret_cast<const unsigned char*>(text.c_str()), out.data());
        out.Check();
        std::vector<unsigned char> units(data, data + size - size % 2);
        units.push_back(0);
        units.push_back(0);
        Output utf8(units.size() / 2 * 3 + 1);
        Utf16ToUtf8(units.data(), utf8.data());
        utf8.Check();
        Utf16BeToUtf8(units.data(), utf8.data());
        utf8.Check();
        Output plain((size_t)len + 1);
        DosToUnix(chars, len, plain.text());
        plain.Check();
        DecodeQuotedPrintable(chars, len, plain.text());
        plain.Check();
    }

    // Base64 gives back what it was given.
    {
        Output encoded(4 * ((size + 2) / 3) + 1);
        const int n = Base64Encode(data, len, encoded.text());
        encoded.Check();
        Output decoded(3 * ((size_t)n / 4) + 1);
        Expect(Base64Decode(encoded.text(), n, decoded.text()) == len);
        decoded.Check();
        Expect(std::memcmp(decoded.data(), data, size) == 0);
    }

    // Stepping goes forward and stays inside the text, both ways.
    for (int i = 0; i < (int)textLen;) {
        const int next = Utf8GetNextIndex(text.c_str(), i);
        Expect(next > i && next <= (int)textLen);
        const int previous = Utf8GetPreviousIndex(text.c_str(), next);
        Expect(previous >= 0 && previous < next);
        i = next;
    }

    // The comparison is antisymmetric.
    const std::string a = text.substr(0, textLen / 2);
    const std::string b = text.c_str() + textLen / 2;
    Expect(strcmpex(a.c_str(), b.c_str()) == -strcmpex(b.c_str(), a.c_str()));

    // A GUID that was read completely reads back from its own text.
    GUID g = {};
    if (StringToGUID(text.c_str(), &g) == S_OK) {
        const char* back = nullptr;
        GUIDToString(g, &back);
        GUID again = {};
        Expect(StringToGUID(back, &again) == S_OK && again == g);
    }

    std::string escaped;
    UrlEscape("ISO-8859-1", text.c_str(), &escaped);
    Expect(escaped.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%") ==
           std::string::npos);
    return 0;
}
