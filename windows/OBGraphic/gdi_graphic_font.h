// A font of the Windows programs: a GDI+ font, measured on the screen's
// device context.
#pragma once

#include <atomic>
#include <string>

#include "gdi_plus.h"

class CGDIGraphicFont : public IOBGraphicFont {
public:
    // The GDI+ font is not owned: it stays valid for the life of the
    // program, as surfaces keep using it after SetFont.
    explicit CGDIGraphicFont(Gdiplus::Font* font) : m_font(font) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT GetHeight(int* out) override;
    HRESULT GetStringWidth(const char* text, int bytes, int* width) override;
    HRESULT GetStringBreak(const char* text, int bytes, int maxWidth, int* lineWidth, int* lineLength,
                           const char** nextLine) override;
    HRESULT GetImpl(void** out) override;

protected:
    virtual ~CGDIGraphicFont() = default;

private:
    // The width of a non-empty text in whole pixels.
    int Measure(Gdiplus::Graphics& graphics, const std::wstring& text) const;

    LONG m_nRef = 0;
    Gdiplus::Font* m_font;
    // The height in pixels, asked of the screen once: the screen's context
    // costs more than a line of text.
    std::atomic<int> m_height{-1};
};

// A regular font of `height` pixels in "Times New Roman", or GDI+'s generic
// sans serif where that family cannot be made; one reference for the caller.
// E_FAIL when neither can be made.
HRESULT OBCreateGDIFont(int height, IOBGraphicFont** out);
// A font object over an existing GDI+ font (null: a font that draws and
// measures nothing); one reference for the caller.
HRESULT OBWrapGDIFont(Gdiplus::Font* font, IOBGraphicFont** out);
