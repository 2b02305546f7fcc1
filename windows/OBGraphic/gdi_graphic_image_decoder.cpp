#include "gdi_graphic_image_decoder.h"

#include "ob_win_text.h"

namespace {

// The picture's pixels as a top-down 32-bit premultiplied bitmap; null when
// the file cannot be decoded.
HBITMAP Decode(const char* fileName) {
    if (!fileName) return nullptr;
    Gdiplus::Bitmap picture(OBWiden(fileName).c_str());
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
    if (picture.LockBits(&whole, Gdiplus::ImageLockModeRead | Gdiplus::ImageLockModeUserInputBuf,
                         PixelFormat32bppPARGB, &rows) != Gdiplus::Ok) {
        DeleteObject(bitmap);
        return nullptr;
    }
    picture.UnlockBits(&rows);
    return bitmap;
}

}  // namespace

CGDIGraphicImageDecoder::CGDIGraphicImageDecoder(const char* fileName) : m_hDC(CreateCompatibleDC(nullptr)) {
    HBITMAP decoded = Decode(fileName);
    if (decoded) SelectObject(m_hDC, decoded);
    GetObjectW(GetCurrentObject(m_hDC, OBJ_BITMAP), sizeof m_bitmap, &m_bitmap);
}

CGDIGraphicImageDecoder::~CGDIGraphicImageDecoder() {
    HGDIOBJ bitmap = GetCurrentObject(m_hDC, OBJ_BITMAP);
    DeleteDC(m_hDC);
    if (bitmap) DeleteObject(bitmap);
}

HRESULT CGDIGraphicImageDecoder::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBGraphicImageDecoder || iid == IID_IUnknown)
        return OBAnswerInterface<IOBGraphicImageDecoder>(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CGDIGraphicImageDecoder::GetSurfaceDescription(SOBSurfaceDescription* out) {
    if (!out) return E_INVALIDARG;
    out->flags = EOBSurfaceDescription_Width | EOBSurfaceDescription_Height | EOBSurfaceDescription_PixelFormat;
    out->width = m_bitmap.bmWidth;
    out->height = m_bitmap.bmHeight;
    // The pixel format field carries the bitmap's bits per pixel.
    out->pixelFormat = (EOBSurfacePixelFormat)m_bitmap.bmBitsPixel;
    return S_OK;
}

HRESULT CGDIGraphicImageDecoder::RenderTo(IOBGraphicSurface* target, const SOBRect* rc) {
    if (!target) return E_FAIL;
    HDC dc = nullptr;
    target->GetImpl((void**)&dc);
    SOBRect to = {0, 0, 0, 0};
    if (rc)
        to = *rc;
    else
        target->GetSize(&to.w, &to.h);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, to.x, to.y, to.w, to.h, m_hDC, 0, 0, m_bitmap.bmWidth, m_bitmap.bmHeight, SRCCOPY);
    return S_OK;
}

HRESULT CGDIGraphicImageDecoder::GetImpl(void** out) {
    if (!out) return E_INVALIDARG;
    *out = m_hDC;
    return S_OK;
}
