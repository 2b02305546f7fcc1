// bench_windows_redraw.exe [CYCLES] [--runs N]: the full redraw of a dialog
// with 20 children, each a half-transparent image with a line of text,
// against two bare loops in the same wine: one that clears a bitmap of the
// dialog's size and alpha-blends the 20 children as they are cached (each
// image with its text, drawn once beforehand), as the dialog's redraw does,
// and one that alpha-blends the 20 images and draws the 20 texts with GDI+
// in every cycle. N alternated runs of CYCLES cycles each; prints the
// minimum and median of the runs' medians for each and the ratios (goal: at
// most 1.2 against the cached loop), and the cycle in which every child
// draws itself again as well, against the loop that draws the texts.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The bare loops' pictures, texts and the children as they are cached.
struct Bare {
    HDC target = nullptr;
    std::vector<HDC> images, cached;
    std::vector<std::wstring> texts;
    Gdiplus::Font* font = nullptr;
    Gdiplus::SolidBrush brush{Gdiplus::Color(255, 255, 255, 255)};
    Gdiplus::StringFormat format;
    const BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};

    Bare() {
        void* bits = nullptr;
        target = BenchBitmapContext(kWidth, kHeight, &bits);
        font = BareFont();
        format.SetAlignment(Gdiplus::StringAlignmentNear);
        format.SetLineAlignment(Gdiplus::StringAlignmentNear);
        for (int i = 0; i < kChildren; ++i) {
            void* imageBits = nullptr;
            HDC dc = BenchBitmapContext(kImageWidth, kImageHeight, &imageBits);
            FillImage(i, static_cast<uint8_t*>(imageBits), kImageWidth * 4);
            images.push_back(dc);
            texts.push_back(OBWidenText(ChildText(i).c_str(), -1));
            void* childBits = nullptr;
            HDC child = BenchBitmapContext(kChildWidth, kChildHeight, &childBits);
            AlphaBlend(child, 0, 0, kImageWidth, kImageHeight, dc, 0, 0, kImageWidth, kImageHeight, blend);
            DrawText(child, i, 0, 0);
            cached.push_back(child);
        }
        GdiFlush();
    }
    ~Bare() {
        delete font;
        for (HDC dc : images) BenchDeleteBitmapContext(dc);
        for (HDC dc : cached) BenchDeleteBitmapContext(dc);
        BenchDeleteBitmapContext(target);
    }

    void DrawText(HDC dc, int i, int x, int y) {
        Gdiplus::Graphics graphics(dc);
        graphics.SetTextRenderingHint(Gdiplus::TextRenderingHintAntiAlias);
        const Gdiplus::RectF layout((Gdiplus::REAL)x, (Gdiplus::REAL)(y + kImageHeight + 4), 0, 0);
        graphics.DrawString(texts[i].c_str(), (INT)texts[i].size(), font, layout, &format, &brush);
    }

    // The bitmap cleared, then each child: its cached picture blended in,
    // or its image blended and its text drawn.
    void Cycle(bool fromCache) {
        PatBlt(target, 0, 0, kWidth, kHeight, BLACKNESS);
        for (int i = 0; i < kChildren; ++i) {
            const SOBRect at = ChildRect(i);
            if (fromCache) {
                AlphaBlend(target, at.x, at.y, kChildWidth, kChildHeight, cached[i], 0, 0, kChildWidth,
                           kChildHeight, blend);
            } else {
                AlphaBlend(target, at.x, at.y, kImageWidth, kImageHeight, images[i], 0, 0, kImageWidth,
                           kImageHeight, blend);
                DrawText(target, i, at.x, at.y);
            }
        }
        GdiFlush();
    }
};

// The dialog with its children, made through the widgets.
struct Widgets {
    CComPtr<IOBGraphicUniverse> universe;
    CComPtr<test_support::CThemeHost> host;
    CComPtr<IOBGraphicFont> font;
    ITavlet* dialog = nullptr;
    std::vector<ITavlet*> children;

    Widgets() {
        OBCreateGraphicUniverse(&universe);
        host = new test_support::CThemeHost(universe, new test_support::CThemeFonts(universe, {}));
        const SOBFontDescription fontDesc = {EOBFontDescription_Height, kFontHeight};
        universe->CreateFont(nullptr, &fontDesc, &font);
        CTavlet::CreateInstance(host, ETavletClass_PopUp, 0, nullptr, 0, 0, kWidth, kHeight, 1.0f, nullptr, 0,
                                nullptr, &dialog);
        dialog->SetBgColor(0, 0, 0, 255);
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
    }
    ~Widgets() {
        dialog->Destroy();
        dialog->Release();
        for (ITavlet* child : children) child->Release();
    }

    void Dialog() {
        dialog->Redraw(nullptr, TRUE);
        GdiFlush();
    }

    void ChildrenAndDialog() {
        for (ITavlet* child : children) child->Redraw(nullptr, TRUE);
        Dialog();
    }
};

// The median of one run of `cycles` cycles.
template <class Cycle>
double RunMedian(int cycles, Cycle cycle) {
    std::vector<double> times;
    for (int i = 0; i < cycles; ++i) {
        const double start = BenchNow();
        cycle();
        times.push_back(BenchNow() - start);
    }
    return BenchMedian(times);
}

double Least(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void PrintSide(const char* name, const std::vector<double>& runs) {
    std::printf("  %-34s min %8.3f ms  median %8.3f ms\n", name, Least(runs) * 1000, BenchMedian(runs) * 1000);
}

void PrintRatio(const char* name, const std::vector<double>& project, const std::vector<double>& peer,
                const char* goal) {
    std::printf("  ratio, %-27s min %8.2f     median %8.2f%s\n", name, Least(project) / Least(peer),
                BenchMedian(project) / BenchMedian(peer), goal);
}

}  // namespace

int main(int argc, char** argv) {
    int cycles = 50, runs = 7;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            cycles = std::max(1, std::atoi(argv[i]));
        }
    }
    COBGdiplusSession gdiplus;
    if (!gdiplus.Started()) {
        std::fprintf(stderr, "bench_windows_redraw: GDI+ did not start\n");
        return 1;
    }
    std::vector<double> drawn, cached, dialog, children;
    {
        Bare bare;
        Widgets widgets;
        for (int run = 0; run < runs; ++run) {
            cached.push_back(RunMedian(cycles, [&] { bare.Cycle(true); }));
            dialog.push_back(RunMedian(cycles, [&] { widgets.Dialog(); }));
            drawn.push_back(RunMedian(cycles, [&] { bare.Cycle(false); }));
            children.push_back(RunMedian(cycles, [&] { widgets.ChildrenAndDialog(); }));
        }
    }
    std::printf("dialog of %dx%d with %d children (an image of %dx%d and a line of text each), "
                "%d alternated runs of %d cycles, each run's median\n",
                kWidth, kHeight, kChildren, kImageWidth, kImageHeight, runs, cycles);
    PrintSide("project: dialog redraw", dialog);
    PrintSide("peer: cached children blended", cached);
    PrintRatio("dialog / cached peer", dialog, cached, " (goal at most 1.2)");
    PrintSide("peer: images blended, texts drawn", drawn);
    PrintRatio("dialog / drawing peer", dialog, drawn, "");
    PrintSide("project: children and dialog", children);
    PrintRatio("children / drawing peer", children, drawn, "");
    return 0;
}
