// Little- and big-endian fields of files and records, read byte by byte so
// that neither the host's byte order nor the field's alignment matters: the
// media parsers, the tag readers, picture sizes and UTF-16 text read them.
#pragma once

#include <cstdint>

inline uint16_t OBGetLE16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
inline uint32_t OBGetLE32(const uint8_t* p) {
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}
inline uint64_t OBGetLE64(const uint8_t* p) { return (uint64_t)OBGetLE32(p) | ((uint64_t)OBGetLE32(p + 4) << 32); }
inline uint16_t OBGetBE16(const uint8_t* p) { return (uint16_t)((p[0] << 8) | p[1]); }
inline uint32_t OBGetBE32(const uint8_t* p) {
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | (uint32_t)p[3];
}
