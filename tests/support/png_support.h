// PNG files made in the tests: small pictures from their pixels, and blank
// pictures of any declared size that stay small on disk but decode in full.
#pragma once

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

inline uint32_t Crc32(const std::string& data, uint32_t crc = 0xFFFFFFFFu) {
    for (unsigned char c : data) {
        crc ^= c;
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

inline void PutBE32(std::string& out, uint32_t v) {
    out += (char)(v >> 24);
    out += (char)(v >> 16);
    out += (char)(v >> 8);
    out += (char)v;
}

inline void PutChunk(std::string& out, const char* type, const std::string& data) {
    PutBE32(out, (uint32_t)data.size());
    std::string body = std::string(type, 4) + data;
    out += body;
    PutBE32(out, Crc32(body) ^ 0xFFFFFFFFu);
}

// An RGBA picture as PNG bytes (uncompressed deflate blocks). pixels holds
// width * height values 0xAARRGGBB, row by row.
inline std::string EncodePng(int width, int height, const std::vector<uint32_t>& pixels) {
    std::string raw;
    for (int y = 0; y < height; y++) {
        raw += '\0';  // no row filter
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[(size_t)y * width + x];
            raw += (char)(p >> 16);
            raw += (char)(p >> 8);
            raw += (char)p;
            raw += (char)(p >> 24);
        }
    }
    std::string z = "\x78\x01";
    for (size_t pos = 0; pos < raw.size() || pos == 0;) {
        size_t n = std::min<size_t>(65535, raw.size() - pos);
        bool last = pos + n >= raw.size();
        z += (char)(last ? 1 : 0);
        z += (char)(n & 0xFF);
        z += (char)(n >> 8);
        z += (char)(~n & 0xFF);
        z += (char)((~n >> 8) & 0xFF);
        z += raw.substr(pos, n);
        pos += n;
        if (last) break;
    }
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    PutBE32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutBE32(ihdr, (uint32_t)width);
    PutBE32(ihdr, (uint32_t)height);
    ihdr += "\x08\x06";          // 8 bits, RGBA
    ihdr += std::string(3, '\0');  // deflate, adaptive filters, no interlace
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", "");
    return png;
}

inline std::string SolidPng(int width, int height, uint32_t argb) {
    return EncodePng(width, height, std::vector<uint32_t>((size_t)width * height, argb));
}

// A black picture of width x height (1-bit grey, compressed): a few bytes on
// disk per thousand rows, yet a decoder produces every one of its pixels.
inline std::string BlankPng(uint32_t width, uint32_t height) {
    std::string z;
    z_stream stream = {};
    deflateInit(&stream, 9);
    std::vector<unsigned char> row((width + 7) / 8 + 1, 0);  // filter byte, then the bits
    unsigned char out[65536];
    for (uint32_t y = 0; y <= height; y++) {
        bool last = y == height;
        stream.next_in = last ? nullptr : row.data();
        stream.avail_in = last ? 0 : (uInt)row.size();
        do {
            stream.next_out = out;
            stream.avail_out = sizeof out;
            deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            z.append(reinterpret_cast<char*>(out), sizeof out - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    PutBE32(ihdr, width);
    PutBE32(ihdr, height);
    ihdr += std::string("\x01\x00", 2);  // 1 bit, grey
    ihdr += std::string(3, '\0');
    PutChunk(png, "IHDR", ihdr);
    PutChunk(png, "IDAT", z);
    PutChunk(png, "IEND", "");
    return png;
}

}  // namespace test_support
