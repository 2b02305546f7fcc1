/*
 * Holds a decoded picture in a memory device context, answers size queries from the BITMAP record
 * taken once at construction, and draws with StretchBlt. A failed decode is not reported: later
 * calls simply work on the context's stock bitmap.
 */
#include "gdi_graphic_image_decoder.h"

CGDIGraphicImageDecoder::CGDIGraphicImageDecoder(const char* fileName) : m_hDC(CreateCompatibleDC(nullptr)) {
    HBITMAP decoded = OBDecodeImageFile(fileName);
    if (decoded) SelectObject(m_hDC, decoded);
    GetObjectW(GetCurrentObject(m_hDC, OBJ_BITMAP), sizeof m_bitmap, &m_bitmap);
}

CGDIGraphicImageDecoder::~CGDIGraphicImageDecoder() {
    // The bitmap is reachable only through the context, so it is fetched before DeleteDC; it is
    // deleted afterwards because GDI refuses to delete a bitmap that is still selected.
    HGDIOBJ bitmap = GetCurrentObject(m_hDC, OBJ_BITMAP);
    DeleteDC(m_hDC);
    if (bitmap) DeleteObject(bitmap);
}

HRESULT STDMETHODCALLTYPE CGDIGraphicImageDecoder::QueryInterface(REFIID iid, void** out) {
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
    // This mode drops surplus rows and columns instead of mixing them, and stays set on the
    // target. SRCCOPY then overwrites the target without blending.
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, to.x, to.y, to.w, to.h, m_hDC, 0, 0, m_bitmap.bmWidth, m_bitmap.bmHeight, SRCCOPY);
    return S_OK;
}

HRESULT CGDIGraphicImageDecoder::GetImpl(void** out) {
    if (!out) return E_INVALIDARG;
    *out = m_hDC;
    return S_OK;
}
