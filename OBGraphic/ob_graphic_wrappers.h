// Reference-counted surface, font and image decoder over DirectFB objects.
#pragma once

#include "OBGraphic.h"

// Usable only once a DirectFB surface is bound; until then drawing and state calls return E_FAIL.
// Colour, flags, clip and font live in the DirectFB surface and not here, so two wrappers bound to
// the same one share them.
class COBGraphicSurface : public IOBGraphicSurface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT SetClip(const SOBRect* rc) override;
    HRESULT GetClip(SOBRect* out) override;
    HRESULT SetColor(BYTE r, BYTE g, BYTE b, BYTE a) override;
    HRESULT Clear(BYTE r, BYTE g, BYTE b, BYTE a) override;
    HRESULT GetSize(int* width, int* height) override;
    HRESULT SetBlittingFlags(DWORD flags) override;
    HRESULT Blit(IOBGraphicSurface* source, const SOBRect* srcRect, int x, int y) override;
    HRESULT StretchBlit(IOBGraphicSurface* source, const SOBRect* srcRect, const SOBRect* dstRect) override;
    HRESULT SetDrawingFlags(DWORD flags) override;
    HRESULT FillRectangle(int x, int y, int w, int h) override;
    HRESULT DrawRectangle(int x, int y, int w, int h) override;
    HRESULT SetFont(IOBGraphicFont* font) override;
    HRESULT GetFont(IOBGraphicFont** out) override;
    HRESULT DrawString(const char* text, int bytes, int x, int y, DWORD flags) override;
    HRESULT GetSubSurface(const SOBRect* rc, IOBGraphicSurface** out) override;
    HRESULT Lock(void** pixels, int* pitch) override;
    HRESULT Unlock() override;
    // Lends the pointer without adding a reference. A wrapper that holds nothing answers null with
    // S_OK.
    HRESULT GetImpl(void** out) override;

    // Holds surface (one added reference) instead of the previous one.
    HRESULT Bind(IDirectFBSurface* surface);

    // The bit translations of the flag words.
    static DFBSurfaceBlittingFlags TranslateBlittingFlags(DWORD flags);
    static DFBSurfaceDrawingFlags TranslateDrawingFlags(DWORD flags);
    static DFBSurfaceTextFlags TranslateTextFlags(DWORD flags);

protected:
    // Protected, so a wrapper cannot be a local variable or be deleted from outside; its life is
    // ruled by the reference count.
    virtual ~COBGraphicSurface();

private:
    // Starts at 0, so whoever creates a wrapper must call AddRef before handing it on.
    LONG m_nRef = 0;
    IDirectFBSurface* m_surface = nullptr;
};

class COBGraphicFont : public IOBGraphicFont {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT GetHeight(int* out) override;
    HRESULT GetStringWidth(const char* text, int bytes, int* width) override;
    HRESULT GetStringBreak(const char* text, int bytes, int maxWidth, int* lineWidth, int* lineLength,
                           const char** nextLine) override;
    HRESULT GetImpl(void** out) override;

    // Adds a reference of its own; null lets go of the font.
    HRESULT Bind(IDirectFBFont* font);

protected:
    virtual ~COBGraphicFont();

private:
    LONG m_nRef = 0;
    IDirectFBFont* m_font = nullptr;
};

// GetSurfaceDescription tells the size of the picture, so a caller can create a fitting surface
// before RenderTo decodes into it.
class COBGraphicImageDecoder : public IOBGraphicImageDecoder {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT GetSurfaceDescription(SOBSurfaceDescription* out) override;
    HRESULT RenderTo(IOBGraphicSurface* target, const SOBRect* rc) override;
    HRESULT GetImpl(void** out) override;

    HRESULT Bind(IDirectFBImageProvider* provider);

protected:
    virtual ~COBGraphicImageDecoder();

private:
    LONG m_nRef = 0;
    // Null until Bind, afterwards one counted reference.
    IDirectFBImageProvider* m_provider = nullptr;
};

// Wraps a DirectFB object that the caller received from DirectFB: the wrapper
// takes its own reference, the one the caller had is dropped, and one
// reference to the wrapper goes to *out (when out is not null).
template <class Wrapper, class Interface, class DfbObject>
HRESULT OBWrapDirectFB(DfbObject* object, Interface** out) {
    Wrapper* wrapper = new Wrapper;
    // This reference keeps the wrapper alive while it is set up; its count goes from 0 to 1.
    wrapper->AddRef();
    wrapper->Bind(object);
    // Has to come after Bind: if the caller's reference was the last one, releasing it first would
    // destroy the object before the wrapper had its own.
    if (object) object->Release(object);
    if (out) {
        wrapper->AddRef();
        *out = wrapper;
    }
    // Drops the set-up reference. With out given the count goes from 2 to 1, the caller's; without
    // it, from 1 to 0, and nobody keeps the wrapper.
    wrapper->Release();
    return S_OK;
}
