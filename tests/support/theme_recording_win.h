// Recording stand-ins for the theme tests: fonts that know their height,
// surfaces that log every drawing call, a universe that logs which pictures
// are asked at which size, busy animations and a widget factory, and the
// fixture that writes a theme file into a private folder and reads it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "stub_interfaces_win.h"
#include "TavletTheme/tavlet_theme.h"
#include "temp_dir_support.h"
#include "theme_host_win.h"

// Globals defined elsewhere that outlast a test; SetUp gives them fixed values so that no layout
// depends on what an earlier test in the same process left behind.
extern int SCREEN_WIDTH;
extern int SCREEN_HEIGHT;

namespace test_support {

// The height is its only working answer, and SetFont logs a font by that number, so fonts in one
// test need different heights to be told apart.
class CRecordingFont final : public IOBGraphicFont {
public:
    explicit CRecordingFont(int height) : height(height) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBGraphicFont || iid == IID_IUnknown) return OBAnswerInterface<IOBGraphicFont>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT GetHeight(int* out) override {
        *out = height;
        return S_OK;
    }
    HRESULT GetStringWidth(const char*, int, int*) override { return E_NOTIMPL; }
    HRESULT GetStringBreak(const char*, int, int, int*, int*, const char**) override { return E_NOTIMPL; }
    HRESULT GetImpl(void**) override { return E_NOTIMPL; }

    const int height;

private:
    // Private, so the font cannot live on the stack or be deleted from outside; its life runs
    // through the reference count alone.
    ~CRecordingFont() = default;
    LONG m_nRef = 0;
};

// A surface that writes every drawing call into its log, naming the
// pieces it is given by theirs.
class CRecordingSurface final : public test_support::CStubGraphicSurface {
public:
    CRecordingSurface(std::string name, int w, int h) : name(std::move(name)), width(w), height(h) {}

    // The cast is unchecked: every non-null surface handed to a recording surface must itself be a
    // CRecordingSurface, as those made by CRecordingUniverse and ThemeTest::Surface are.
    static std::string NameOf(IOBGraphicSurface* surface) {
        return surface ? static_cast<CRecordingSurface*>(surface)->name : "(null)";
    }

    HRESULT GetSize(int* w, int* h) override {
        *w = width;
        *h = height;
        return S_OK;
    }
    HRESULT SetBlittingFlags(DWORD flags) override { return Log("blit-flags " + std::to_string(flags)); }
    HRESULT SetDrawingFlags(DWORD flags) override { return Log("draw-flags " + std::to_string(flags)); }
    HRESULT SetColor(BYTE r, BYTE g, BYTE b, BYTE a) override { return Log("colour " + Numbers({r, g, b, a})); }
    HRESULT Clear(BYTE r, BYTE g, BYTE b, BYTE a) override { return Log("clear " + Numbers({r, g, b, a})); }
    // A null source is refused and leaves no log entry. A source rectangle shows only as " part",
    // without its numbers; a picture a.png drawn whole at 4,5 logs "blit a.png at 4,5".
    HRESULT Blit(IOBGraphicSurface* source, const SOBRect* srcRect, int x, int y) override {
        if (!source) return E_INVALIDARG;
        return Log("blit " + NameOf(source) + (srcRect ? " part" : "") + " at " + Numbers({x, y}));
    }
    HRESULT StretchBlit(IOBGraphicSurface* source, const SOBRect* srcRect, const SOBRect* dst) override {
        if (!source || !dst) return E_INVALIDARG;
        return Log("stretch " + NameOf(source) + (srcRect ? " part" : "") + " into " +
                   Numbers({dst->x, dst->y, dst->w, dst->h}));
    }
    HRESULT FillRectangle(int x, int y, int w, int h) override { return Log("fill " + Numbers({x, y, w, h})); }
    HRESULT SetFont(IOBGraphicFont* font) override {
        return Log("font " + std::to_string(static_cast<CRecordingFont*>(font)->height));
    }
    // The text is copied up to its terminating zero whatever `bytes` says; `bytes` is only logged.
    // The flags need the cast because a braced list of int takes no DWORD variable.
    HRESULT DrawString(const char* text, int bytes, int x, int y, DWORD flags) override {
        return Log("text " + std::string(text) + " " + Numbers({bytes, x, y, (int)flags}));
    }

    const std::string name;
    const int width;
    const int height;
    std::vector<std::string> log;

private:
    static std::string Numbers(std::initializer_list<int> values) {
        std::string text;
        for (int v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
        return text;
    }
    HRESULT Log(const std::string& entry) {
        log.push_back(entry);
        return S_OK;
    }
};

// Pictures named by the path asked (less the test folder), at the size
// asked; a path containing "missing" gives none.
class CRecordingUniverse final : public test_support::CStubGraphicUniverse {
public:
    // The added backslash makes the prefix match whole folder names only, and takes the separator
    // off the logged name too.
    explicit CRecordingUniverse(std::string folder) : m_folder(std::move(folder) + "\\") {}

    HRESULT CreateSurface(const SOBSurfaceDescription* desc, IOBGraphicSurface** out) override {
        std::string name = "new " + std::to_string(desc->width) + "x" + std::to_string(desc->height);
        loads.push_back(name);
        made.push_back(new CRecordingSurface(name, desc->width, desc->height));
        return OBAnswerInterface<IOBGraphicSurface>(made.back(), reinterpret_cast<void**>(out));
    }
    HRESULT CreateSurfaceFromFile(const char* path, int width, int height, IOBGraphicSurface** out,
                                  BOOL keepProportions, float ratio) override {
        paths.push_back(path);
        std::string name = path;
        // With the folder C:\t, a request for C:\t\a.png at 8x6 logs "a.png 8x6"; a path outside
        // the folder keeps its full name.
        if (name.compare(0, m_folder.size(), m_folder) == 0) name = name.substr(m_folder.size());
        loads.push_back(name + " " + std::to_string(width) + "x" + std::to_string(height) +
                        (keepProportions || ratio != 1.0f ? " kept" : ""));
        // The request is logged before it fails, so tests see the tries for missing pictures too.
        // *out is left untouched.
        if (name.find("missing") != std::string::npos) return E_FAIL;
        return OBAnswerInterface<IOBGraphicSurface>(new CRecordingSurface(name, width, height),
                                                    reinterpret_cast<void**>(out));
    }
    HRESULT CreateFont(const char*, const SOBFontDescription* desc, IOBGraphicFont** out) override {
        return OBAnswerInterface<IOBGraphicFont>(new CRecordingFont(desc->height), reinterpret_cast<void**>(out));
    }

    std::vector<std::string> loads;        // "path WxH" and "new WxH", in order
    std::vector<CRecordingSurface*> made;  // the surfaces of CreateSurface, no reference
    std::vector<std::string> paths;        // the picture paths exactly as asked

private:
    std::string m_folder;
};

// Keeps what a busy animation is given. The frames are bare pointers without a reference, good for
// comparing but not for calling once their owner has let go; interval stays -1 until SetInterval
// is called.
class CRecordingAnime final : public test_support::CStubTavletAnime {
public:
    HRESULT AddFrame(IOBGraphicSurface* frame) override {
        frames.push_back(frame);
        return S_OK;
    }
    HRESULT SetInterval(int milliseconds) override {
        interval = milliseconds;
        return S_OK;
    }
    std::vector<IOBGraphicSurface*> frames;
    int interval = -1;
};

class CRecordingFactory final : public test_support::CStubTavletCore {
public:
    HRESULT OBCreateTavlet(IOBXmbGuiManager*, ETavletClass kind, DWORD style, const char* name, int x, int y, int w,
                           int h, float depth, ITavlet* parent, DWORD id, ITavletCallback* cb,
                           ITavlet** out) override {
        char call[160];
        // The line is cut at 159 characters, so a very long name pushes out the fields after it.
        // Parent and callback show only as set or none because their addresses change from run to
        // run.
        std::snprintf(call, sizeof call, "class %d style 0x%lX \"%s\" %d,%d %dx%d depth %.1f parent %s id %lu cb %s",
                      (int)kind, (unsigned long)style, name, x, y, w, h, depth, parent ? "set" : "none",
                      (unsigned long)id, cb ? "set" : "none");
        calls.push_back(call);
        CRecordingAnime* anime = new CRecordingAnime();
        made.push_back(anime);
        anime->AddRef();  // kept by the factory for the checks
        return OBAnswerInterface<ITavletAnime>(anime, reinterpret_cast<void**>(out));
    }
    ~CRecordingFactory() override {
        for (CRecordingAnime* anime : made) anime->Release();
    }
    std::vector<std::string> calls;
    std::vector<CRecordingAnime*> made;
};

class ThemeTest : public ::testing::Test {
protected:
    // The universe comes first because the fonts and the host are built on it. The fixture takes
    // its own reference on the universe and the host, which TearDown gives back.
    void SetUp() override {
        SCREEN_WIDTH = 1024;
        SCREEN_HEIGHT = 600;
        universe = new CRecordingUniverse(folder.Path());
        universe->AddRef();
        fonts = new CThemeFonts(universe, {{"MiddleType", 20}, {"TitleType", 16}});
        factory = new CRecordingFactory();
        host = new CThemeHost(universe, fonts, factory);
        host->AddRef();
    }
    // The theme goes before the host it was built on, and the universe after both. The theme is
    // null when the test never called Load.
    void TearDown() override {
        for (IOBGraphicSurface* surface : surfaces) surface->Release();
        if (theme) theme->Release();
        host->Release();
        universe->Release();
    }

    void Write(const std::string& name, const std::string& text) {
        // Binary mode keeps line ends as the test wrote them. A failed ASSERT_NE leaves only
        // Write, not its caller, which runs on with the failure recorded.
        FILE* file = std::fopen(folder.File(name).c_str(), "wb");
        ASSERT_NE(file, nullptr) << name;
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }

    // The theme of that file text; loads logged from here on.
    void Load(const std::string& xml) {
        Write("theme.uix", xml);
        if (theme) theme->Release();
        // Cleared before the constructor runs, so pictures asked for during construction are in
        // the log. Only loads starts afresh: paths, made and the factory's calls keep their
        // earlier entries.
        universe->loads.clear();
        theme = new CTavletTheme(host, folder.File("theme.uix").c_str());
        theme->AddRef();
    }

    // Empty files, so that relative names resolve into the folder.
    void Touch(std::initializer_list<const char*> names) {
        for (const char* name : names) Write(name, "");
    }

    // The fixture holds the reference until TearDown, so the test must not release the pointer
    // itself.
    CRecordingSurface* Surface(int w, int h) {
        CRecordingSurface* surface = new CRecordingSurface("target", w, h);
        surface->AddRef();
        surfaces.push_back(surface);
        return surface;
    }

    // The pieces drawn, in order ("blit NAME" / "stretch NAME" entries).
    static std::vector<std::string> Drawn(CRecordingSurface* surface) {
        std::vector<std::string> pieces;
        // The space in the prefix matters: "blit-flags 1" starts with the same four letters but is
        // a setting, not a drawn piece. Fills and text are left out as well.
        for (const std::string& entry : surface->log)
            if (entry.compare(0, 5, "blit ") == 0 || entry.compare(0, 8, "stretch ") == 0) pieces.push_back(entry);
        return pieces;
    }

    test_support::TempDir folder;
    CRecordingUniverse* universe = nullptr;
    CThemeFonts* fonts = nullptr;
    CRecordingFactory* factory = nullptr;
    CThemeHost* host = nullptr;
    CTavletTheme* theme = nullptr;
    std::vector<IOBGraphicSurface*> surfaces;
};

}  // namespace test_support
