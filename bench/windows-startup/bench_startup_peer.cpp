// The least a GDI+ program does to show a screen like the installer's: GDI+
// started, the same borderless full-screen "GDI Application" window with a
// 32-bit back buffer, one frame cleared with GDI+ into it and copied to the
// window in its paint, then the same first-present stamp as the programs'
// universe (OB_FIRST_FRAME_FILE) and the end.
#include <windows.h>

#include <algorithm>
namespace Gdiplus {
using std::max;
using std::min;
}  // namespace Gdiplus
#include <gdiplus.h>

#include "gdi_present_stamp.h"

namespace {

const wchar_t kWindowClass[] = L"GDI Application";

struct SScreen {
    int width = 0, height = 0;
    HDC buffer = nullptr;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    const SScreen* screen = reinterpret_cast<const SScreen*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_PAINT && screen) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        BitBlt(dc, 0, 0, screen->width, screen->height, screen->buffer, 0, 0, SRCCOPY);
        EndPaint(window, &paint);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    COBPresentStamp stamp;
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (Gdiplus::GdiplusStartup(&token, &input, nullptr) != Gdiplus::Ok) return 1;

    SScreen screen;
    screen.width = GetSystemMetrics(SM_CXSCREEN);
    screen.height = GetSystemMetrics(SM_CYSCREEN);
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    windowClass.lpszClassName = kWindowClass;
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, kWindowClass, kWindowClass, WS_POPUP | WS_VISIBLE, 0, 0, screen.width,
                                  screen.height, nullptr, nullptr, instance, nullptr);
    if (!window) return 1;
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);

    HDC windowDC = GetDC(window);
    screen.buffer = CreateCompatibleDC(windowDC);
    ReleaseDC(window, windowDC);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = screen.width;
    info.bmiHeader.biHeight = -screen.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(screen.buffer, bitmap);
    {
        Gdiplus::Graphics graphics(screen.buffer);
        graphics.Clear(Gdiplus::Color(255, 0x20, 0x40, 0x80));
    }
    SetWindowLongPtrW(window, GWLP_USERDATA, (LONG_PTR)&screen);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    stamp.Presented();

    DestroyWindow(window);
    SelectObject(screen.buffer, old);
    DeleteObject(bitmap);
    DeleteDC(screen.buffer);
    Gdiplus::GdiplusShutdown(token);
    return 0;
}
