/*
 * Measures text with a GDI+ font against the screen's device context and wraps such fonts as
 * reference-counted objects. Text is widened first and its width taken from MeasureString; line
 * breaking hands the same measurement to OBGetStringBreak as a callback. An object without a font
 * measures zero instead of failing. Both ways of making one end in the wrapper, which does not
 * delete the font.
 */
#include "gdi_graphic_font.h"

#include "ob_string_break.h"

namespace {

const wchar_t kFamily[] = L"Times New Roman";

// The screen's device context, for as long as a measurement takes.
class ScreenContext {
public:
    ScreenContext() : m_dc(GetDC(nullptr)) {}
    ~ScreenContext() { ReleaseDC(nullptr, m_dc); }
    HDC Get() const { return m_dc; }

    // A copy would release the same context twice.
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;

private:
    HDC m_dc;
};

Gdiplus::Font* MakeFont(const Gdiplus::FontFamily* family, int height) {
    if (!family) return nullptr;
    Gdiplus::Font* font = new Gdiplus::Font(family, (Gdiplus::REAL)height, Gdiplus::FontStyleRegular,
                                            Gdiplus::UnitPixel);
    // A GDI+ constructor reports failure only through its status, so a font that failed is deleted
    // here and the caller sees null.
    if (font->GetLastStatus() == Gdiplus::Ok) return font;
    delete font;
    return nullptr;
}

}  // namespace

HRESULT STDMETHODCALLTYPE CGDIGraphicFont::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    if (iid == IID_IOBGraphicFont || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicFont>(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT CGDIGraphicFont::GetHeight(int* out) {
    if (!out) return E_INVALIDARG;
    *out = 0;
    if (!m_font) return S_OK;
    // -1 marks a height not asked yet. Once stored it is kept, even if the screen's resolution
    // changes later.
    if (m_height < 0) {
        ScreenContext screen;
        m_height = (int)m_font->GetHeight((Gdiplus::REAL)GetDeviceCaps(screen.Get(), LOGPIXELSY));
    }
    *out = m_height;
    return S_OK;
}

HRESULT CGDIGraphicFont::GetStringWidth(const char* text, int bytes, int* width) {
    if (!width) return E_INVALIDARG;
    *width = 0;
    std::wstring wide = OBWidenText(text, bytes);
    if (!m_font || wide.empty()) return S_OK;
    ScreenContext screen;
    Gdiplus::Graphics graphics(screen.Get());
    *width = Measure(graphics, wide);
    return S_OK;
}

HRESULT CGDIGraphicFont::GetStringBreak(const char* text, int bytes, int maxWidth, int* lineWidth, int* lineLength,
                                        const char** nextLine) {
    if (!lineWidth || !lineLength || !nextLine) return E_INVALIDARG;
    // One context for all the prefixes the break measures.
    ScreenContext screen;
    Gdiplus::Graphics graphics(screen.Get());
    OBGetStringBreak(
        text, bytes, maxWidth,
        [this, &graphics](const char* prefix, int length) {
            std::wstring wide = OBWidenText(prefix, length);
            // Measure checks neither the font nor the text, so both are tested here; a prefix
            // without either counts as 0 wide.
            return m_font && !wide.empty() ? Measure(graphics, wide) : 0;
        },
        lineWidth, lineLength, nextLine);
    return S_OK;
}

int CGDIGraphicFont::Measure(Gdiplus::Graphics& graphics, const std::wstring& text) const {
    Gdiplus::RectF box;
    graphics.MeasureString(text.c_str(), (INT)text.size(), m_font, Gdiplus::PointF(0, 0), &box);
    // The cast drops the fraction: a box 41.8 wide counts as 41.
    return (int)box.Width;
}

HRESULT CGDIGraphicFont::GetImpl(void** out) {
    if (!out) return E_INVALIDARG;
    *out = m_font;
    return S_OK;
}

HRESULT OBWrapGDIFont(Gdiplus::Font* font, IOBGraphicFont** out) {
    if (!out) return E_INVALIDARG;
    return OBAnswerInterface<IOBGraphicFont>(new CGDIGraphicFont(font), (void**)out);
}

HRESULT OBCreateGDIFont(int height, IOBGraphicFont** out) {
    if (!out) return E_INVALIDARG;
    Gdiplus::Font* font = nullptr;
    {
        Gdiplus::FontFamily family(kFamily);
        if (family.GetLastStatus() == Gdiplus::Ok) font = MakeFont(&family, height);
    }
    // Reached when the family is missing and also when its font could not be made. The generic
    // family belongs to GDI+ and is not deleted.
    if (!font) font = MakeFont(Gdiplus::FontFamily::GenericSansSerif(), height);
    if (!font) return E_FAIL;
    return OBWrapGDIFont(font, out);
}
