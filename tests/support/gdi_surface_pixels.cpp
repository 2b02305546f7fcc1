/*
 * Reads surface pixels back between Lock and Unlock to probe one pixel, to find the drawn area or
 * to store a PNG. PixelAt and DrawnRect share ReadPixel, which reorders the stored bytes into a
 * Pixel, while SavePng hands the locked rows to GDI+ as they are. Callers keep their coordinates
 * inside the surface.
 */
#include "gdi_surface_pixels.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "gdi_plus.h"
#include "ob_win_text.h"

namespace test_support {

Pixel ReadPixel(const void* pixels, int pitch, int x, int y) {
    // With a pitch of 40, pixel (3, 2) starts at byte 2 * 40 + 3 * 4 = 92.
    const uint8_t* p = static_cast<const uint8_t*>(pixels) + y * pitch + x * 4;
    return {p[2], p[1], p[0], p[3]};
}

Pixel PixelAt(IOBGraphicSurface* surface, int x, int y) {
    void* pixels = nullptr;
    int pitch = 0;
    surface->Lock(&pixels, &pitch);
    Pixel pixel = ReadPixel(pixels, pitch, x, y);
    surface->Unlock();
    return pixel;
}

SOBRect DrawnRect(IOBGraphicSurface* surface) {
    int w = 0, h = 0;
    surface->GetSize(&w, &h);
    void* pixels = nullptr;
    int pitch = 0;
    surface->Lock(&pixels, &pitch);
    // Inverted bounds: the first drawn pixel sets all four, and right stays -1 when there is none.
    // Pixels at (3, 2) and (5, 2) alone give {3, 2, 3, 1}.
    int left = w, top = h, right = -1, bottom = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (!(ReadPixel(pixels, pitch, x, y) == kNone)) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    surface->Unlock();
    return right < 0 ? SOBRect{0, 0, 0, 0} : SOBRect{left, top, right - left + 1, bottom - top + 1};
}

namespace {

bool PngEncoder(CLSID* out) {
    UINT count = 0, bytes = 0;
    if (Gdiplus::GetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || bytes == 0) return false;
    // Sized in bytes, not in records, because the strings the records point to lie in the same
    // buffer.
    std::vector<BYTE> buffer(bytes);
    Gdiplus::ImageCodecInfo* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok) return false;
    for (UINT i = 0; i < count; ++i)
        if (std::wstring(codecs[i].MimeType) == L"image/png") {
            *out = codecs[i].Clsid;
            return true;
        }
    return false;
}

}  // namespace

bool SavePng(IOBGraphicSurface* surface, const std::string& path) {
    CLSID png;
    if (!PngEncoder(&png)) return false;
    int w = 0, h = 0;
    surface->GetSize(&w, &h);
    void* pixels = nullptr;
    int pitch = 0;
    surface->Lock(&pixels, &pitch);
    // The bitmap works on the locked memory without copying it, so saving has to come before
    // Unlock.
    Gdiplus::Bitmap image(w, h, pitch, PixelFormat32bppPARGB, static_cast<BYTE*>(pixels));
    const bool saved = image.Save(OBWiden(path.c_str()).c_str(), &png, nullptr) == Gdiplus::Ok;
    surface->Unlock();
    return saved;
}

}  // namespace test_support
