/*
 * Starts and stops GDI+, widens UTF-8 text and turns picture files into 32-bit bitmaps. A picture
 * goes first to the PNG decoder, and whatever that declines is decoded by GDI+, which needs a
 * running session by then. Either way the caller receives a bitmap handle that it has to delete.
 */
#include "gdi_plus.h"

#include <cstring>

#include "ob_win_text.h"
#include "wic_png.h"

COBGdiplusSession::COBGdiplusSession() {
    Gdiplus::GdiplusStartupInput input;
    // A zero token marks a failed start: the destructor then skips the shutdown and Started
    // answers false.
    if (Gdiplus::GdiplusStartup(&m_token, &input, nullptr) != Gdiplus::Ok) m_token = 0;
}

COBGdiplusSession::~COBGdiplusSession() {
    if (m_token) Gdiplus::GdiplusShutdown(m_token);
}

std::wstring OBWidenText(const char* text, int bytes) {
    if (!text) return std::wstring();
    int length = bytes < 0 ? (int)std::strlen(text) : bytes;
    // The search stays within the given length, so counted text needs no NUL; the bytes a, b, NUL,
    // c with a count of 4 give a length of 2.
    const void* nul = std::memchr(text, 0, (size_t)length);
    if (nul) length = (int)(static_cast<const char*>(nul) - text);
    if (length == 0) return std::wstring();
    int units = MultiByteToWideChar(CP_UTF8, 0, text, length, nullptr, 0);
    std::wstring wide((size_t)(units > 0 ? units : 0), L'\0');
    if (units > 0) MultiByteToWideChar(CP_UTF8, 0, text, length, &wide[0], units);
    return wide;
}

HBITMAP OBCreateArgbBitmap(int width, int height, void** bits) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    *bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

HBITMAP OBDecodeImageFile(const char* fileName) {
    if (!fileName) return nullptr;
    const std::wstring path = OBWiden(fileName);
    // PNG pictures, all of the themes' and backgrounds', decode to the same
    // pixels several times faster through the PNG decoder under wine.
    if (HBITMAP png = OBDecodePngFile(path.c_str())) return png;
    Gdiplus::Bitmap picture(path.c_str());
    if (picture.GetLastStatus() != Gdiplus::Ok) return nullptr;
    const int width = (int)picture.GetWidth();
    const int height = (int)picture.GetHeight();
    if (width <= 0 || height <= 0) return nullptr;
    void* bits = nullptr;
    HBITMAP bitmap = OBCreateArgbBitmap(width, height, &bits);
    if (!bitmap) return nullptr;
    // GDI+ converts straight into the bitmap's rows.
    Gdiplus::BitmapData rows = {};
    rows.Width = (UINT)width;
    rows.Height = (UINT)height;
    rows.Stride = width * 4;
    rows.PixelFormat = PixelFormat32bppPARGB;
    rows.Scan0 = bits;
    Gdiplus::Rect whole(0, 0, width, height);
    // With ImageLockModeUserInputBuf GDI+ writes to Scan0 at the stride set above. A width of 3
    // gives 12 bytes a row, and 4-byte pixels never need padding in a DIB.
    if (picture.LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                         PixelFormat32bppPARGB, &rows) != Gdiplus::Ok) {
        DeleteObject(bitmap);
        return nullptr;
    }
    picture.UnlockBits(&rows);
    return bitmap;
}

