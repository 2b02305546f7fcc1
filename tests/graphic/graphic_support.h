// Helpers of the graphic tests: PNG files written from pixels, private
// temporary folders and pixel read-back from DirectFB surfaces.
#pragma once

#include <directfb.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace graphic_test {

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

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A private temporary folder, removed with its files at the end.
class TempDir {
public:
    TempDir() {
        char tmpl[] = "/tmp/graphic-test-XXXXXX";
        m_path = mkdtemp(tmpl);
    }
    ~TempDir() {
        for (const std::string& name : Files()) unlink((m_path + "/" + name).c_str());
        rmdir(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(m_path.c_str())) {
            while (dirent* e = readdir(dir))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            closedir(dir);
        }
        return names;
    }

private:
    std::string m_path;
};

// Reads one ARGB pixel of a surface.
inline uint32_t PixelAt(IDirectFBSurface* surface, int x, int y) {
    void* data = nullptr;
    int pitch = 0;
    if (surface->Lock(surface, DSLF_READ, &data, &pitch) != DFB_OK) return 0xDEADBEEF;
    uint32_t value = *reinterpret_cast<uint32_t*>(static_cast<char*>(data) + (size_t)y * pitch + (size_t)x * 4);
    surface->Unlock(surface);
    return value;
}

// Every channel within tolerance: scaled pictures may be off by a little.
inline bool Near(uint32_t expected, uint32_t actual, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8) {
        int d = (int)((expected >> shift) & 0xFF) - (int)((actual >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace graphic_test
