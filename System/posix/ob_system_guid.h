// The 16-byte identifier where the system has none.
#pragma once

#include <cstring>

#include "OBTypes.h"

// Stores a 16-byte identifier as one 32-bit number, two 16-bit numbers and eight bytes, and
// compares two of them field by field, equal only when all match.
struct _GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
typedef _GUID GUID;
typedef _GUID IID;
typedef const IID& REFIID;
typedef const GUID& REFGUID;

inline bool operator==(const _GUID& a, const _GUID& b) {
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}
inline bool operator!=(const _GUID& a, const _GUID& b) { return !(a == b); }
