// An image decoder of the Windows programs: the picture file decoded once
// by GDI+ into a 32-bit premultiplied bitmap of its own device context.
#pragma once

#include "gdi_plus.h"

class CGDIGraphicImageDecoder : public IOBGraphicImageDecoder {
public:
    // Decodes the file (UTF-8 name); one that cannot be read leaves the
    // 1 x 1 bitmap of a fresh memory device context.
    explicit CGDIGraphicImageDecoder(const char* fileName);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT GetSurfaceDescription(SOBSurfaceDescription* out) override;
    HRESULT RenderTo(IOBGraphicSurface* target, const SOBRect* rc) override;
    HRESULT GetImpl(void** out) override;

protected:
    virtual ~CGDIGraphicImageDecoder();

private:
    LONG m_nRef = 0;
    HDC m_hDC;
    BITMAP m_bitmap = {};
};
