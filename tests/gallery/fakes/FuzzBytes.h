// Fuzz input read front to back as values; zeros once it is used up.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <cstring>
#include <string>

namespace gallery_test {

class FuzzBytes {
public:
    FuzzBytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_size == 0; }
    uint8_t byte() { return m_size ? (--m_size, *m_data++) : 0; }
    bool flag() { return byte() & 1; }
    template <typename T>
    T raw() {
        T value;
        unsigned char bytes[sizeof(T)];
        for (unsigned char& b : bytes) b = byte();
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    // Up to maxLength - 1 bytes, the length taken from the input.
    std::string text(size_t maxLength = 48) {
        const size_t length = byte() % maxLength;
        std::string s;
        for (size_t i = 0; i < length; ++i) s += (char)byte();
        return s;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

}  // namespace gallery_test
