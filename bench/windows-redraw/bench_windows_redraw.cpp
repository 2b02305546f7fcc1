// bench_windows_redraw.exe [CYCLES]: the full redraw of a dialog with 20
// children, each a half-transparent image with a line of text, against a
// bare loop that alpha-blends the same 20 images and draws the same 20
// texts with GDI+ into a bitmap of the dialog's size, in the same wine.
// Prints the median time of each and the ratio (goal: at most 2), and the
// cycle in which every child draws itself again as well.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gdi_plus.h"
#include "Tavlet/tavlet.h"
#include "TavletTheme/tavlet_theme_surface.h"
#include "theme_host_win.h"
#include "win_bench.h"

int SCREEN_WIDTH = 1024;
int SCREEN_HEIGHT = 600;

namespace {

const int kWidth = 1024, kHeight = 600;
const int kChildren = 20;
const int kColumns = 5;
const int kChildWidth = 200, kChildHeight = 140;
const int kImageWidth = 180, kImageHeight = 100;
const int kFontHeight = 16;

SOBRect ChildRect(int i) { return {4 + (i % kColumns) * 204, 4 + (i / kColumns) * 148, kChildWidth, kChildHeight}; }

std::string ChildText(int i) { return "Item " + std::to_string(i + 1) + ": a picture and its name"; }

void FillImage(int i, uint8_t* pixels, int pitch) {
    BenchFillFade(i, 200, pixels, pitch, kImageWidth, kImageHeight);
}

Gdiplus::Font* BareFont() {
    Gdiplus::FontFamily family(L"Times New Roman");
    const Gdiplus::FontFamily* use =
        family.GetLastStatus() == Gdiplus::Ok ? &family : Gdiplus::FontFamily::GenericSansSerif();
    return new Gdiplus::Font(use, (Gdiplus::REAL)kFontHeight, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
}

double BareMedian(int cycles) {
    void* bits = nullptr;
    HDC target = BenchBitmapContext(kWidth, kHeight, &bits);
    std::vector<HDC> images;
    for (int i = 0; i < kChildren; ++i) {
        void* imageBits = nullptr;
        HDC dc = BenchBitmapContext(kImageWidth, kImageHeight, &imageBits);
        FillImage(i, static_cast<uint8_t*>(imageBits), kImageWidth * 4);
        images.push_back(dc);
    }
    std::vector<std::wstring> texts;
    for (int i = 0; i < kChildren; ++i) texts.push_back(OBWidenText(ChildText(i).c_str(), -1));
    Gdiplus::Font* font = BareFont();
    Gdiplus::SolidBrush brush(Gdiplus::Color(255, 255, 255, 255));
    Gdiplus::StringFormat format;
    format.SetAlignment(Gdiplus::StringAlignmentNear);
    format.SetLineAlignment(Gdiplus::StringAlignmentNear);
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

    std::vector<double> times;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const double start = BenchNow();
        PatBlt(target, 0, 0, kWidth, kHeight, BLACKNESS);
        for (int i = 0; i < kChildren; ++i) {
            const SOBRect at = ChildRect(i);
            AlphaBlend(target, at.x, at.y, kImageWidth, kImageHeight, images[i], 0, 0, kImageWidth, kImageHeight,
                       blend);
            Gdiplus::Graphics graphics(target);
            graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
            const Gdiplus::RectF layout((Gdiplus::REAL)at.x, (Gdiplus::REAL)(at.y + kImageHeight + 4), 0, 0);
            graphics.DrawString(texts[i].c_str(), (INT)texts[i].size(), font, layout, &format, &brush);
        }
        GdiFlush();
        times.push_back(BenchNow() - start);
    }
    delete font;
    for (HDC dc : images) BenchDeleteBitmapContext(dc);
    BenchDeleteBitmapContext(target);
    return BenchMedian(times);
}

struct WidgetMedians {
    double dialog = 0;    // the dialog's full redraw over its children's surfaces
    double children = 0;  // every child drawn again, then the dialog
};

WidgetMedians WidgetMedian(int cycles) {
    CComPtr<IOBGraphicUniverse> universe;
    OBCreateGraphicUniverse(&universe);
    CComPtr<test_support::CThemeHost> host;
    host = new test_support::CThemeHost(universe, new test_support::CThemeFonts(universe, {}));
    CComPtr<IOBGraphicFont> font;
    const SOBFontDescription fontDesc = {EOBFontDescription_Height, kFontHeight};
    universe->CreateFont(nullptr, &fontDesc, &font);

    ITavlet* dialog = nullptr;
    CTavlet::CreateInstance(host, ETavletClass_PopUp, 0, nullptr, 0, 0, kWidth, kHeight, 1.0f, nullptr, 0, nullptr,
                            &dialog);
    dialog->SetBgColor(0, 0, 0, 255);
    std::vector<ITavlet*> children;
    for (int i = 0; i < kChildren; ++i) {
        const SOBRect at = ChildRect(i);
        ITavlet* child = nullptr;
        CTavlet::CreateInstance(host, ETavletClass_Static,
                                (DWORD)(ETavletStyle_Visible | ETavletStyle_Child) | ETavletStaticStyle_Bottom,
                                ChildText(i).c_str(), at.x, at.y, at.w, at.h, 0.0f, dialog, 0, nullptr, &child);
        IOBGraphicSurface* image = theme_surface::NewSurface(universe, kImageWidth, kImageHeight);
        void* pixels = nullptr;
        int pitch = 0;
        image->Lock(&pixels, &pitch);
        FillImage(i, static_cast<uint8_t*>(pixels), pitch);
        image->Unlock();
        child->SetStateImages(image, nullptr, nullptr);
        image->Release();
        child->SetFont(font);
        child->SetTextColor(255, 255, 255, 255);
        children.push_back(child);
    }

    WidgetMedians medians;
    std::vector<double> times;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const double start = BenchNow();
        dialog->Redraw(nullptr, TRUE);
        GdiFlush();
        times.push_back(BenchNow() - start);
    }
    medians.dialog = BenchMedian(times);
    times.clear();
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const double start = BenchNow();
        for (ITavlet* child : children) child->Redraw(nullptr, TRUE);
        dialog->Redraw(nullptr, TRUE);
        GdiFlush();
        times.push_back(BenchNow() - start);
    }
    medians.children = BenchMedian(times);

    dialog->Destroy();
    dialog->Release();
    for (ITavlet* child : children) child->Release();
    return medians;
}

}  // namespace

int main(int argc, char** argv) {
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    COBGdiplusSession gdiplus;
    if (!gdiplus.Started()) {
        std::fprintf(stderr, "bench_windows_redraw: GDI+ did not start\n");
        return 1;
    }
    const double bare = BareMedian(cycles);
    const WidgetMedians widgets = WidgetMedian(cycles);
    std::printf("dialog of %dx%d with %d children (an image of %dx%d and a line of text each), median of %d cycles\n",
                kWidth, kHeight, kChildren, kImageWidth, kImageHeight, cycles);
    std::printf("bare AlphaBlend and GDI+ text:  %.3f ms\n", bare * 1000);
    std::printf("dialog redraw:                  %.3f ms\n", widgets.dialog * 1000);
    std::printf("ratio: %.2f (goal: at most 2)\n", bare > 0 ? widgets.dialog / bare : 0.0);
    std::printf("children and dialog redrawn:    %.3f ms (ratio %.2f)\n", widgets.children * 1000,
                bare > 0 ? widgets.children / bare : 0.0);
    return 0;
}
