// GDI+ for the graphic classes of the Windows programs, after the project's
// <windows.h>.
#pragma once

#include <algorithm>
#include <string>

#include "OBWindows.h"

// The GDI+ headers use the min and max that NOMINMAX keeps out.
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "OBGraphic.h"

// GDI+ for the life of the object; the program (or the test) holds one
// while it draws.
class COBGdiplusSession {
public:
    COBGdiplusSession();
    ~COBGdiplusSession();
    bool Started() const { return m_token != 0; }

    COBGdiplusSession(const COBGdiplusSession&) = delete;
    COBGdiplusSession& operator=(const COBGdiplusSession&) = delete;

private:
    ULONG_PTR m_token = 0;
};

// The GDI+ colour of (r, g, b, a).
inline Gdiplus::Color OBGdiColor(BYTE r, BYTE g, BYTE b, BYTE a) { return Gdiplus::Color(a, r, g, b); }

// A top-down 32-bit bitmap of width x height, zeroed (transparent black),
// with its pixels in *bits; null when it cannot be made.
HBITMAP OBCreateArgbBitmap(int width, int height, void** bits);

// The picture file's pixels (UTF-8 name) as a top-down 32-bit premultiplied
// bitmap; null when it cannot be decoded. GDI+ decodes every format but
// PNG, which the imaging components' PNG decoder reads directly.
HBITMAP OBDecodeImageFile(const char* fileName);

// UTF-16 of `bytes` bytes of UTF-8 (-1: up to the NUL), cut at its first NUL.
std::wstring OBWidenText(const char* text, int bytes);

// The lock each graphic object has, recursive for its owner. A critical
// section: it stays in the process unless two threads meet at it, where a
// mutex handle asks the system (under wine its server) at every lock and
// unlock, and every drawing call locks its surface.
class COBWinMutex {
public:
    COBWinMutex() { InitializeCriticalSection(&m_section); }
    ~COBWinMutex() { DeleteCriticalSection(&m_section); }
    void Lock() { EnterCriticalSection(&m_section); }
    void Unlock() { LeaveCriticalSection(&m_section); }

    COBWinMutex(const COBWinMutex&) = delete;
    COBWinMutex& operator=(const COBWinMutex&) = delete;

private:
    CRITICAL_SECTION m_section;
};

class COBWinLock {
public:
    explicit COBWinLock(COBWinMutex& mutex) : m_mutex(mutex) { m_mutex.Lock(); }
    ~COBWinLock() { m_mutex.Unlock(); }

    COBWinLock(const COBWinLock&) = delete;
    COBWinLock& operator=(const COBWinLock&) = delete;

private:
    COBWinMutex& m_mutex;
};
