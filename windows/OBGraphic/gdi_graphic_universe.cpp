/*
 * Runs a full-screen window fed from a memory back buffer, with one thread for the window and one
 * for drawing. Open starts the window thread and waits for its event; Start then launches cycles
 * that clock the listed objects, redraw the invalid rectangle under the back buffer lock and have
 * the window copy it to the screen. Objects sit in a depth-ordered list that drawing walks
 * forwards and point searches walk backwards. Surfaces, pictures from disk or from a download,
 * fonts and decoders are made here too. The order is Open, Start, Stop, Close, since the render
 * thread uses the window and context that Close takes away.
 */
#include "gdi_graphic_universe.h"

#include <bcrypt.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "gdi_graphic_font.h"
#include "gdi_graphic_image_decoder.h"
#include "gdi_graphic_surface.h"
#include "gdi_keyboard_input_provider.h"
#include "ob_win_text.h"
#include "util_win.h"

namespace {

const wchar_t kWindowClass[] = L"GDI Application";
// The command that destroys the window from another thread.
const WPARAM kCloseCommand = 105;
// Sleep after a cycle that used up (nearly) all of its time.
const DWORD kShortSleepMilliseconds = 2;
const char kHttpPrefix[] = "http://";
// Downloads go into a fresh folder below this one.
const wchar_t kDownloadRoot[] = L"c:\\tmp\\";

// The right and bottom edges are outside: with x = 10 and w = 5 the columns 10 to 14 match and 15
// does not, so touching rectangles never share a point.
bool Inside(const SOBRect& rc, int x, int y) { return x >= rc.x && x < rc.x + rc.w && y >= rc.y && y < rc.y + rc.h; }

using GenRandom = NTSTATUS(WINAPI*)(BCRYPT_ALG_HANDLE, PUCHAR, ULONG, ULONG);

// The system's random source, loaded at the first download: under wine its
// DLL brings the whole TLS library into the process, which start-up does
// not need.
GenRandom RandomSource() {
    // The initialiser runs once per process. The library is never unloaded, so the pointer stays
    // valid, and a failed load is remembered as null rather than tried again.
    static const GenRandom generate = [] {
        HMODULE module = LoadLibraryW(L"bcrypt.dll");
        return module ? reinterpret_cast<GenRandom>(
                            reinterpret_cast<void*>(GetProcAddress(module, "BCryptGenRandom")))
                      : nullptr;
    }();
    return generate;
}

// Six random letters and digits, or "" when the system gives no randomness.
std::wstring RandomName() {
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char random[6];
    const GenRandom generate = RandomSource();
    // The flag for the system's preferred generator requires a null algorithm handle; a status of
    // 0 is success.
    if (!generate || generate(nullptr, random, sizeof random, BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0) return L"";
    std::wstring name;
    // The subtraction leaves out the terminating zero, so the index stays within the 62 letters
    // and digits: byte 255 gives 255 % 62 = 7, the letter h.
    for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters / sizeof kLetters[0] - 1)];
    return name;
}

// A downloaded copy of an "http://" address: a file in a folder made for it
// alone (so no other program can have put or linked anything there), both
// removed again with the object.
class CDownload {
public:
    explicit CDownload(const char* address) {
        // CreateDirectoryW fails on a name that already exists, so success proves that the folder
        // is new. A taken name costs one of the 16 attempts; after the last one both members stay
        // empty and nothing is downloaded.
        for (int attempt = 0; attempt < 16 && m_folder.empty(); ++attempt) {
            std::wstring name = RandomName();
            if (name.empty()) return;
            std::wstring folder = kDownloadRoot + name;
            if (CreateDirectoryW(folder.c_str(), nullptr)) m_folder = folder;
        }
        if (m_folder.empty()) return;
        std::wstring file = m_folder + L"\\download";
        // CREATE_NEW refuses an existing file. The handle is closed at once because wget opens the
        // empty file itself and writes over it. On failure m_file stays empty, while the
        // destructor still removes the folder.
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) return;
        CloseHandle(handle);
        m_file = OBNarrow(file.c_str());
        const std::string command =
            "wget -T 1 -O " + OBQuoteArgument(m_file) + " " + OBQuoteArgument(address);
        // The outcome of the command is not kept; whether the download worked shows when the file
        // is decoded.
        RunCommand(command.c_str());
    }
    ~CDownload() {
        // The file goes first, as RemoveDirectoryW only removes an empty folder.
        if (!m_file.empty()) DeleteFileW(OBWiden(m_file.c_str()).c_str());
        if (!m_folder.empty()) RemoveDirectoryW(m_folder.c_str());
    }
    // The downloaded file; "" when no file could be made for it.
    const std::string& File() const { return m_file; }

    // A copy would remove the same file and folder a second time, possibly while the other object
    // still needs them.
    CDownload(const CDownload&) = delete;
    CDownload& operator=(const CDownload&) = delete;

private:
    std::wstring m_folder;
    std::string m_file;
};

// The destination of an image of iw x ih in a w x h surface: the whole
// surface, or with keepProportions the largest centred rectangle that keeps the
// image's proportions with the pixel ratio applied to its height.
SOBRect ImageRectangle(int w, int h, int iw, int ih, bool keepProportions, float pixelRatio) {
    // An unreadable picture arrives here with size 0 x 0; this keeps it and a surface without
    // height out of the divisions below.
    if (!keepProportions || iw <= 0 || ih <= 0 || h <= 0) return {0, 0, w, h};
    // The tighter side decides the scale. An image of 200 x 100 in a 100 x 100 surface with ratio
    // 1 compares 1 < 2, so the width sets the scale to 0.5 and the result is {0, 25, 100, 50}.
    const float scale = (float)w / (float)h < (float)iw / ((float)ih * pixelRatio) ? (float)w / (float)iw
                                                                                   : (float)h / ((float)ih * pixelRatio);
    const int dw = (int)((float)iw * scale);
    const int dh = (int)((float)ih * pixelRatio * scale);
    return {(w - dw) / 2, (h - dh) / 2, dw, dh};
}

}  // namespace

CGDIGraphicUniverse::CGDIGraphicUniverse() = default;

// Joins no thread and frees no window or back buffer: Stop and Close must have run before the last
// reference goes.
CGDIGraphicUniverse::~CGDIGraphicUniverse() {
    DropKeptBackground();
    if (m_firstCycleEvent) CloseHandle(m_firstCycleEvent);
    if (m_inputProvider) m_inputProvider->Release();
}

HRESULT STDMETHODCALLTYPE CGDIGraphicUniverse::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_INVALIDARG;
    // IUnknown is answered through the IOBGraphicUniverse base, so a query for it gives the same
    // pointer whichever interface it came through.
    if (iid == IID_IOBGraphicUniverse || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicUniverse>(this, out);
    if (iid == IID_IOBCursorControl) return OBAnswerInterface<IOBCursorControl>(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE CGDIGraphicUniverse::AddRef() { return (ULONG)++m_nRef; }

ULONG STDMETHODCALLTYPE CGDIGraphicUniverse::Release() {
    // The count is copied first because no member may be read after the delete.
    const LONG left = --m_nRef;
    if (left == 0) delete this;
    return (ULONG)left;
}

void CGDIGraphicUniverse::SetInputProvider(IOBInputProvider* provider) {
    // The new reference is taken before the old one is given up, so setting the same provider
    // again cannot destroy it in between.
    if (provider) provider->AddRef();
    if (m_inputProvider) m_inputProvider->Release();
    m_inputProvider = provider;
}

// A null value clears the option. The background path is read by Open, so it has to be set before
// that call to have an effect.
HRESULT CGDIGraphicUniverse::SetOption(const char* name, const char* value) {
    if (!name) return E_INVALIDARG;
    if (std::strcmp(name, "System") == 0) {
        m_strSystem = value ? value : "";
        return S_OK;
    }
    if (std::strcmp(name, "Background") == 0) {
        m_strBackground = value ? value : "";
        return S_OK;
    }
    return E_INVALIDARG;
}

HRESULT CGDIGraphicUniverse::Open(int nScreenWidth, int nScreenHeight, unsigned char) {
    m_nWidth = nScreenWidth;
    m_nHeight = nScreenHeight;
    m_bCloseWindow = false;
    m_nReady = 0;
    // The event and the ready state must be in place before the thread starts, as the thread
    // reports through both.
    m_readyEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_readyEvent) return E_FAIL;
    m_windowThread = OBStartThread(WindowThread, this);
    if (!m_windowThread->handle) {
        CloseHandle(m_readyEvent);
        m_readyEvent = nullptr;
        OBJoinThread(m_windowThread);
        m_windowThread = nullptr;
        return E_FAIL;
    }
    // The background decodes here while the window thread makes the window.
    CComPtr<IOBGraphicSurface> background;
    background.Attach(DecodeBackground());
    // The event is set on success by MakeWindow and on failure by WindowThread, so this wait ends
    // either way. Only then may the handle be closed. After a failure the thread ends by itself
    // and its record stays for Close to join.
    WaitForSingleObject(m_readyEvent, INFINITE);
    CloseHandle(m_readyEvent);
    m_readyEvent = nullptr;
    if (m_nReady <= 0) return E_FAIL;
    if (background) {
        // The window is already visible here and its thread may be painting from the same context.
        COBWinLock hold(m_backBufferMutex);
        CComPtr<IOBGraphicSurface> buffer;
        buffer.Attach(BackBufferSurface());
        SOBRect whole = {0, 0, 0, 0};
        background->GetSize(&whole.w, &whole.h);
        // The whole picture is stretched over the whole window; its proportions are not kept.
        OBCopyOntoTransparentSurface(buffer, background, whole, {0, 0, m_nWidth, m_nHeight});
    }
    // Painted by the window thread; Open does not wait for it.
    RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE);
    return S_OK;
}

IOBGraphicSurface* CGDIGraphicUniverse::BackBufferSurface() {
    CGDIGraphicSurface* surface = new CGDIGraphicSurface();
    // The flag leaves the context with the universe, so releasing this surface does not take the
    // back buffer along. WrapBitmap passes false to hand its context over.
    surface->Bind(m_hMemDC, true);
    surface->AddRef();
    return surface;
}

IOBGraphicSurface* CGDIGraphicUniverse::DecodeBackground() {
    DropKeptBackground();
    if (m_strBackground.empty()) return nullptr;
    // The file as it was before it was read: a change afterwards shows.
    const bool stated = GetFileAttributesExW(OBWiden(m_strBackground.c_str()).c_str(), GetFileExInfoStandard,
                                             &m_keptBackgroundFile) != FALSE;
    // A picture that cannot be read leaves the buffer transparent black.
    HBITMAP decoded = OBDecodeImageFile(m_strBackground.c_str());
    IOBGraphicSurface* picture = decoded ? WrapBitmap(decoded) : nullptr;
    // The picture is kept only with known file data, since TakeKeptBackground compares size and
    // write time. The extra AddRef is for the kept copy; the first reference belongs to the
    // caller.
    if (picture && stated) {
        m_keptBackgroundPath = m_strBackground;
        picture->AddRef();
        m_keptBackground = picture;
    }
    return picture;
}

// The window is made on the thread that runs the loop because Windows delivers a window's messages
// to the thread that created it.
void* CGDIGraphicUniverse::WindowThread(void* self) {
    CGDIGraphicUniverse* universe = static_cast<CGDIGraphicUniverse*>(self);
    if (!universe->MakeWindow()) {
        universe->m_nReady = -1;
        SetEvent(universe->m_readyEvent);
        return nullptr;
    }
    universe->RunMessageLoop();
    return nullptr;
}

bool CGDIGraphicUniverse::MakeWindow() {
    WNDCLASSW windowClass = {};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    windowClass.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    windowClass.lpszClassName = kWindowClass;
    // A second universe of the program finds the class already there.
    RegisterClassW(&windowClass);

    m_hWnd = CreateWindowExW(0, kWindowClass, kWindowClass, WS_POPUP | WS_VISIBLE, 0, 0, m_nWidth, m_nHeight, nullptr,
                             nullptr, windowClass.hInstance, nullptr);
    if (!m_hWnd) return false;
    // Messages sent while CreateWindowExW runs find no pointer and get default handling. From here
    // on WindowProc reaches the universe.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);
    ShowWindow(m_hWnd, SW_SHOWNORMAL);
    // This paint comes before the memory context exists, so the window shows the black brush of
    // its class until Open asks for a repaint.
    UpdateWindow(m_hWnd);

    HDC windowDC = GetDC(m_hWnd);
    m_hMemDC = CreateCompatibleDC(windowDC);
    void* bits = nullptr;
    m_hBitmap = OBCreateArgbBitmap(m_nWidth, m_nHeight, &bits);
    // The context's original bitmap is remembered because a bitmap cannot be deleted while it is
    // selected; RunMessageLoop puts the original back first.
    m_hOldBitmap = SelectObject(m_hMemDC, m_hBitmap);
    ReleaseDC(m_hWnd, windowDC);
    // The state is written before the event is set, so Open never wakes to a 0.
    m_nReady = 1;
    SetEvent(m_readyEvent);
    return true;
}

void CGDIGraphicUniverse::RunMessageLoop() {
    MSG message;
    // GetMessageW gives 0 for the quit message and -1 for an error, and both end the loop. Close
    // raises the flag before it posts its command, so that command serves to wake this call: the
    // loop ends without dispatching it, and the system destroys the window when the thread ends.
    while (GetMessageW(&message, nullptr, 0, 0) > 0 && !m_bCloseWindow) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The memory context outlives the loop; Close deletes it after joining this thread.
    SelectObject(m_hMemDC, m_hOldBitmap);
    DeleteObject(m_hBitmap);
    m_hBitmap = nullptr;
}

LRESULT CALLBACK CGDIGraphicUniverse::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    CGDIGraphicUniverse* universe = (CGDIGraphicUniverse*)GetWindowLongPtrW(hWnd, GWLP_USERDATA);
    if (!universe) return DefWindowProcW(hWnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hWnd, &paint);
        {
            // RenderCycle holds the same lock from its clear to its last object, so a half-drawn
            // cycle is never copied to the screen.
            COBWinLock hold(universe->m_backBufferMutex);
            BitBlt(dc, 0, 0, universe->m_nWidth, universe->m_nHeight, universe->m_hMemDC, 0, 0, SRCCOPY);
        }
        EndPaint(hWnd, &paint);
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        // Returning without DefWindowProcW also for the system keys keeps Alt and F10 from opening
        // menu mode, which would hold up the input.
        universe->PostInput(message, wParam, lParam);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) != kCloseCommand) break;
        DestroyWindow(hWnd);
        return 0;
    case WM_CLOSE:
        // Alt+F4 never takes the window from a running program.
        return 0;
    case WM_DESTROY:
        // The quit message makes GetMessageW return 0 and so ends RunMessageLoop.
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

void CGDIGraphicUniverse::PostInput(UINT message, WPARAM wParam, LPARAM lParam) {
    // Without a provider, or with one that offers no pipe, the message is dropped.
    if (!m_inputProvider) return;
    CComPtr<IOBInputPipe> pipe;
    if (FAILED(m_inputProvider->QueryInterface(IID_IOBInputPipe, (void**)&pipe))) return;
    OBPostWindowInput(pipe, message, wParam, lParam);
}

// Stop has to come first, as the render thread uses both the window and the context. The call
// joins the window thread, so it must not be made from that thread.
HRESULT CGDIGraphicUniverse::Close() {
    m_bCloseWindow = true;
    if (m_hWnd) PostMessageW(m_hWnd, WM_COMMAND, kCloseCommand, 0);
    OBJoinThread(m_windowThread);
    m_windowThread = nullptr;
    m_hWnd = nullptr;
    {
        COBWinLock hold(m_ObjectMutex);
        for (IOBGraphicObject* object : m_objects) {
            // The object leaves before its reference is released, because that reference may be
            // its last.
            object->LeaveUniverse();
            object->Release();
        }
        m_objects.clear();
    }
    // Only after the join is no paint left that could still copy from this context.
    if (m_hMemDC) DeleteDC(m_hMemDC);
    m_hMemDC = nullptr;
    DropKeptBackground();
    return S_OK;
}

IOBGraphicSurface* CGDIGraphicUniverse::TakeKeptBackground(const char* path) {
    // Paths are compared as text, so another spelling of the same file is decoded afresh and the
    // kept picture stays.
    if (m_keptBackgroundPath != path) return nullptr;
    // The exchange passes the one kept reference to a single caller; a second request for the path
    // gets null. A file that is gone or has changed since costs the picture too, which is released
    // below.
    IOBGraphicSurface* kept = m_keptBackground.exchange(nullptr);
    WIN32_FILE_ATTRIBUTE_DATA now;
    const WIN32_FILE_ATTRIBUTE_DATA& then = m_keptBackgroundFile;
    if (kept && (!GetFileAttributesExW(OBWiden(path).c_str(), GetFileExInfoStandard, &now) ||
                 now.nFileSizeLow != then.nFileSizeLow || now.nFileSizeHigh != then.nFileSizeHigh ||
                 CompareFileTime(&now.ftLastWriteTime, &then.ftLastWriteTime) != 0)) {
        kept->Release();
        kept = nullptr;
    }
    return kept;
}

void CGDIGraphicUniverse::DropKeptBackground() {
    if (IOBGraphicSurface* kept = m_keptBackground.exchange(nullptr)) kept->Release();
}

HRESULT CGDIGraphicUniverse::GetScreenSize(int* w, int* h) {
    if (w) *w = m_nWidth;
    if (h) *h = m_nHeight;
    return S_OK;
}

HRESULT CGDIGraphicUniverse::SetCycleTime(DWORD microseconds) {
    m_cycleTime = microseconds;
    return S_OK;
}

HRESULT CGDIGraphicUniverse::Start() {
    if (m_renderThread) return S_OK;
    m_bStopped = false;
    // The event is made once and reset at each Start, so that after a restart the waiters wait for
    // a cycle of the new run.
    if (!m_firstCycleEvent) m_firstCycleEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_firstCycleEvent) ResetEvent(m_firstCycleEvent);
    // Without a window there is no back buffer: the cycles only clock.
    if (m_hMemDC) {
        COBWinLock hold(m_backBufferMutex);
        // The surface is made before the thread that draws on it and lives until Stop. A universe
        // opened only after Start has none and goes on clocking without drawing.
        m_surface = BackBufferSurface();
    }
    m_renderThread = OBStartThread(RenderThread, this);
    return S_OK;
}

void CGDIGraphicUniverse::WaitForFirstCycle() {
    if (m_renderThread && m_firstCycleEvent) WaitForSingleObject(m_firstCycleEvent, INFINITE);
}

HRESULT CGDIGraphicUniverse::Stop() {
    // The flag is looked at once per cycle, so the join can take the rest of a cycle, its sleep
    // included. The surface is released only afterwards, as RenderCycle may be using it.
    m_bStopped = true;
    OBJoinThread(m_renderThread);
    m_renderThread = nullptr;
    if (m_surface) m_surface->Release();
    m_surface = nullptr;
    return S_OK;
}

void* CGDIGraphicUniverse::RenderThread(void* self) {
    CGDIGraphicUniverse* universe = static_cast<CGDIGraphicUniverse*>(self);
    SOBRect drawn = {0, 0, 0, 0};
    bool cycled = false;
    while (!universe->m_bStopped) {
        const DWORD start = GetTickCount();
        // Clock runs on a copy of the list without m_ObjectMutex held, so other threads can change
        // the list meanwhile; the references keep a removed object alive until its turn is over.
        std::vector<IOBGraphicObject*> objects = universe->TakeObjects();
        for (IOBGraphicObject* object : objects) {
            object->Clock();
            object->Release();
        }
        // What the cycle drew is shown at once; the window thread paints
        // while this thread waits.
        if (universe->RenderCycle(&drawn)) {
            RECT shown = {drawn.x, drawn.y, drawn.x + drawn.w, drawn.y + drawn.h};
            // RDW_UPDATENOW makes the window thread paint and waits for it, and that paint takes
            // m_backBufferMutex. RenderCycle must have let go of its locks by now, or the two
            // threads would wait for each other.
            RedrawWindow(universe->m_hWnd, &shown, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
            universe->m_firstPresent.Presented();
        }
        // Once: every SetEvent is a call to the wine server.
        if (!cycled && universe->m_firstCycleEvent) SetEvent(universe->m_firstCycleEvent);
        cycled = true;
        if (universe->m_nDropFrames > 0) --universe->m_nDropFrames;

        // The tick difference is taken in 32 bits: a wrap of the counter does no harm.
        const LONG elapsed = (LONG)((DWORD)(GetTickCount() - start) * 1000u);
        // With a cycle time of 40000 microseconds, a cycle of 15 ms leaves 25000 and sleeps 25 ms;
        // one of 39 ms leaves 1000, is within the short limit and sleeps 2 ms.
        LONG remaining = (LONG)universe->m_cycleTime - elapsed;
        // After a cycle of more than about 35 minutes the elapsed value can turn negative; the cap
        // keeps that from becoming a sleep longer than the cycle time.
        if (remaining > (LONG)universe->m_cycleTime) remaining = (LONG)universe->m_cycleTime;
        // Frames being dropped are hurried through. After DropFrames(3) three cycles clock without
        // drawing, the first two without a sleep, and the third sleeps because the count has
        // reached 0.
        if (universe->m_nDropFrames == 0)
            Sleep(remaining <= (LONG)(kShortSleepMilliseconds * 1000) ? kShortSleepMilliseconds
                                                                       : (DWORD)(remaining / 1000));
    }
    // A thread stopped before its first cycle lets the waiters go too.
    if (!cycled && universe->m_firstCycleEvent) SetEvent(universe->m_firstCycleEvent);
    return nullptr;
}

bool CGDIGraphicUniverse::RenderCycle(SOBRect* drawn) {
    // A dropped frame leaves the invalid rectangle as it is, so it keeps growing and is drawn by
    // the next cycle that draws.
    if (m_nDropFrames != 0 || !m_surface) return false;
    // The locks are taken in the order objects, valid area, back buffer. Code that needs more than
    // one of them must keep this order to avoid a deadlock.
    COBWinLock objects(m_ObjectMutex);
    COBWinLock valid(m_validMutex);
    if (!m_bInvalid) return false;
    COBWinLock backBuffer(m_backBufferMutex);
    const SOBRect invalid = m_rcInvalid;
    m_surface->SetClip(&invalid);
    m_surface->Clear(0, 0, 0, 0);
    // The list runs from small depth to large, so an object of greater depth is drawn over those
    // before it.
    for (IOBGraphicObject* object : m_objects) object->Draw(m_surface, &invalid);
    // The flag falls while m_validMutex is still held: an area that another thread reports during
    // the drawing waits for the lock and counts for the next cycle.
    m_bInvalid = FALSE;
    *drawn = invalid;
    return true;
}

std::vector<IOBGraphicObject*> CGDIGraphicUniverse::TakeObjects() {
    COBWinLock hold(m_ObjectMutex);
    // The references are taken under the lock, before a RemoveObject could release the last one.
    // Whoever calls this must release each entry.
    for (IOBGraphicObject* object : m_objects) object->AddRef();
    return m_objects;
}

HRESULT CGDIGraphicUniverse::AddObject(IOBGraphicObject* obj) {
    if (!obj) return E_FAIL;
    COBWinLock hold(m_ObjectMutex);
    const float depth = obj->GetDepth();
    // An object of equal depth goes behind those already there: drawn after them.
    auto place = std::find_if(m_objects.begin(), m_objects.end(),
                              [depth](IOBGraphicObject* other) { return other->GetDepth() > depth; });
    m_objects.insert(place, obj);
    obj->AddRef();
    obj->JoinUniverse(this);
    return S_OK;
}

HRESULT CGDIGraphicUniverse::RemoveObject(IOBGraphicObject* obj) {
    if (!obj) return E_FAIL;
    COBWinLock hold(m_ObjectMutex);
    auto place = std::find(m_objects.begin(), m_objects.end(), obj);
    if (place == m_objects.end()) return E_FAIL;
    obj->LeaveUniverse();
    m_objects.erase(place);
    obj->Release();
    return S_OK;
}

// The list's reference is released before a new one is taken, so the caller must hold its own. The
// lock is free between the two steps, and a cycle may run without the object. One that is not in
// the list is not added.
HRESULT CGDIGraphicUniverse::DepthChanged(IOBGraphicObject* obj, float) {
    // The object's own GetDepth places it again.
    if (RemoveObject(obj) != S_OK) return E_FAIL;
    return AddObject(obj);
}

HRESULT CGDIGraphicUniverse::InvalidateRect(const SOBRect* rc) {
    if (!rc) return E_INVALIDARG;
    COBWinLock hold(m_validMutex);
    if (!m_bInvalid) {
        m_bInvalid = TRUE;
        m_rcInvalid = *rc;
        return S_OK;
    }
    // The result is the smallest rectangle around both: {0, 0, 10, 10} and {20, 5, 10, 10} give
    // {0, 0, 30, 15}. As this is a reference to the member, all edges are worked out before the
    // assignment.
    const SOBRect& was = m_rcInvalid;
    const int x = std::min(was.x, rc->x);
    const int y = std::min(was.y, rc->y);
    const int right = std::max(was.x + was.w, rc->x + rc->w);
    const int bottom = std::max(was.y + was.h, rc->y + rc->h);
    m_rcInvalid = {x, y, right - x, bottom - y};
    return S_OK;
}

HRESULT CGDIGraphicUniverse::DropFrames(DWORD n) {
    m_nDropFrames = n;
    return S_OK;
}

HRESULT CGDIGraphicUniverse::FindObjectByPoint(int x, int y, REFIID riid, void** ppv) {
    std::vector<IOBGraphicObject*> objects = TakeObjects();
    HRESULT result = E_FAIL;
    // The walk starts with the object drawn last, the topmost. One that lacks the interface is
    // passed over for the next below. After a hit the loop goes on only to release the remaining
    // references.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        SOBRect rc = {0, 0, 0, 0};
        if (result != S_OK && SUCCEEDED((*it)->GetRect(&rc)) && Inside(rc, x, y) &&
            SUCCEEDED((*it)->QueryInterface(riid, ppv)))
            result = S_OK;
        (*it)->Release();
    }
    return result;
}

// Finds the object below the one given by pvStart, which must be the pointer a query for the same
// riid returns. With A over B over C at the point, starting from A gives B; starting from C, or
// from an object not at the point, gives E_FAIL and leaves *ppv alone.
HRESULT CGDIGraphicUniverse::FindNextObjectByPoint(int x, int y, void* pvStart, REFIID riid, void** ppv) {
    std::vector<IOBGraphicObject*> objects = TakeObjects();
    HRESULT result = E_FAIL;
    bool found = false;
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        SOBRect rc = {0, 0, 0, 0};
        IUnknown* answer = nullptr;
        if (result != S_OK && SUCCEEDED((*it)->GetRect(&rc)) && Inside(rc, x, y) &&
            SUCCEEDED((*it)->QueryInterface(riid, (void**)&answer))) {
            if (found) {
                *ppv = answer;
                result = S_OK;
            } else {
                found = answer == pvStart;
                answer->Release();
            }
        }
        (*it)->Release();
    }
    return result;
}

// Takes over the bitmap in every case: it is deleted when no context can be made, and otherwise
// stays selected in the context that the surface owns.
IOBGraphicSurface* CGDIGraphicUniverse::WrapBitmap(HBITMAP bitmap) {
    HDC dc = CreateCompatibleDC(nullptr);
    if (!dc) {
        if (bitmap) DeleteObject(bitmap);
        return nullptr;
    }
    if (bitmap) SelectObject(dc, bitmap);
    CGDIGraphicSurface* surface = new CGDIGraphicSurface();
    surface->Bind(dc, false);
    surface->AddRef();
    return surface;
}

HRESULT CGDIGraphicUniverse::CreateSurface(const SOBSurfaceDescription* desc, IOBGraphicSurface** out) {
    if (!desc) return E_INVALIDARG;
    // Without a width or height the surface keeps the context's 1 x 1
    // default bitmap and shows nothing.
    void* bits = nullptr;
    // Only the width and height of the description are used.
    HBITMAP bitmap = desc->width > 0 && desc->height > 0 ? OBCreateArgbBitmap(desc->width, desc->height, &bits) : nullptr;
    IOBGraphicSurface* surface = WrapBitmap(bitmap);
    if (!surface) return E_FAIL;
    if (out)
        *out = surface;
    else
        surface->Release();
    return S_OK;
}

HRESULT CGDIGraphicUniverse::CreateSurfaceFromFile(const char* szFileName, int width, int height,
                                                   IOBGraphicSurface** out, BOOL bKeepProportions, float fPixelRatio) {
    if (!szFileName) return E_INVALIDARG;
    const char* path = szFileName;
    std::unique_ptr<CDownload> download;
    // The comparison is case-sensitive, and the length test asks for at least two characters after
    // the prefix; anything else is taken as a local path.
    if (std::strlen(szFileName) > 8 && std::strncmp(szFileName, kHttpPrefix, sizeof kHttpPrefix - 1) == 0) {
        // The download object must live until the function returns: path points into its string,
        // and its destructor deletes the file that is decoded below.
        download.reset(new CDownload(szFileName));
        path = download->File().c_str();
    }
    int imageWidth = 0, imageHeight = 0;
    CComPtr<IOBGraphicSurface> picture;
    if (!download) picture.Attach(TakeKeptBackground(path));
    if (picture) {
        picture->GetSize(&imageWidth, &imageHeight);
    } else {
        // A picture that cannot be read is no failure: its size stays 0 x 0, and the caller gets
        // an empty surface of the requested size.
        HBITMAP bitmap = OBDecodeImageFile(path);
        BITMAP image = {};
        if (bitmap) GetObjectW(bitmap, sizeof image, &image);
        imageWidth = image.bmWidth;
        imageHeight = image.bmHeight;
        picture.Attach(WrapBitmap(bitmap));
        if (!picture) return E_FAIL;
    }
    // Zero asks for the picture's own measure, each side by itself. For a 200 x 100 picture, width
    // 50 and height 0 give a 50 x 100 surface; with proportions kept and ratio 1 the picture lands
    // at {0, 37, 50, 25}.
    if (width == 0) width = imageWidth;
    if (height == 0) height = imageHeight;

    const SOBRect to = ImageRectangle(width, height, imageWidth, imageHeight, bKeepProportions != FALSE, fPixelRatio);
    // At its own size the decoded picture is what a blend onto a cleared
    // surface would give: it is handed out as it is.
    if (imageWidth > 0 && width == imageWidth && height == imageHeight && to.x == 0 && to.y == 0 &&
        to.w == imageWidth && to.h == imageHeight) {
        if (out) *out = picture.Detach();
        return S_OK;
    }
    SOBSurfaceDescription desc = {EOBSurfaceDescription_Width | EOBSurfaceDescription_Height, width, height,
                                  EOBSurfacePixelFormat_ARGB};
    CComPtr<IOBGraphicSurface> surface;
    if (CreateSurface(&desc, &surface) != S_OK) return E_FAIL;
    if (imageWidth > 0) OBCopyOntoTransparentSurface(surface, picture, {0, 0, imageWidth, imageHeight}, to);
    if (out) *out = surface.Detach();
    return S_OK;
}

HRESULT CGDIGraphicUniverse::CreateFont(const char*, const SOBFontDescription* desc, IOBGraphicFont** out) {
    if (!desc || !out) return E_INVALIDARG;
    // The font is chosen by height alone; the file name is not used.
    return OBCreateGDIFont(desc->height, out);
}

HRESULT CGDIGraphicUniverse::CreateImageDecoder(const char* szFileName, IOBGraphicImageDecoder** out) {
    if (!out) return E_INVALIDARG;
    return OBAnswerInterface<IOBGraphicImageDecoder>(new CGDIGraphicImageDecoder(szFileName), (void**)out);
}

HRESULT CGDIGraphicUniverse::GetImpl(void** out) {
    if (!out) return E_INVALIDARG;
    *out = m_hWnd;
    return S_OK;
}

HRESULT CGDIGraphicUniverse::GetCursorPos(int* x, int* y) {
    if (x) *x = 0;
    if (y) *y = 0;
    return S_OK;
}

HRESULT CGDIGraphicUniverse::SetCursorPos(int x, int y) {
    // The message takes the same way as a real mouse move, through WindowProc to the provider.
    // MAKELPARAM keeps the low 16 bits of each coordinate.
    PostMessageW(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    return S_OK;
}

HRESULT CGDIGraphicUniverse::SetCursorOpacity(unsigned char) { return E_NOTIMPL; }

HRESULT OBCreateGraphicUniverse(IOBGraphicUniverse** out) {
    if (!out) return E_INVALIDARG;
    return OBAnswerInterface<IOBGraphicUniverse>(new CGDIGraphicUniverse(), (void**)out);
}

HRESULT OBCreateGraphicInputProvider(IOBGraphicUniverse* universe, IOBInputProvider** out) {
    if (!universe || !out) return E_INVALIDARG;
    CComPtr<IOBInputProvider> provider(new CGDIKeyboardInputProvider(universe));
    // A further call replaces the provider that the universe holds, while earlier callers keep
    // their own references.
    static_cast<CGDIGraphicUniverse*>(universe)->SetInputProvider(provider);
    *out = provider.Detach();
    return S_OK;
}
