// The widget framework started on a real menu manager with the sample theme
// and language of the working folder, on the real universe (DirectFB's dummy
// system unless a test asks for another) with the real input manager.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "OBInput.h"
#include "OBInputCodes.h"
#include "TavletCore.h"
#include "TavletDesktop.h"
#include "env_test_support.h"
#include "Tavlet/tavlet.h"
#include "tavlet_screen.h"
#include "wait_until.h"
#include "TavletTheme/tavlet_theme.h"

namespace core_test {

// Waits up to 60 s for a condition: a sanitizer build on a loaded machine is slow.
inline bool WaitFor(const std::function<bool()>& done) { return test_support::WaitUntil(done, 60); }

inline std::string NameOf(ITavlet* t) {
    const char* name = nullptr;
    t->GetName(&name);
    return name ? name : "";
}

inline DWORD StyleOf(ITavlet* t) {
    DWORD style = 0;
    t->GetStyle(&style);
    return style;
}

inline DWORD StateOf(ITavlet* t) { return CTavlet::FromTavlet(t)->m_state.load(); }

inline SOBIPMouseEvent MouseRecord(EInputCode code, int x, int y, int button = 0) {
    SOBIPMouseEvent ev = {};
    ev.type = (uint8_t)code;
    ev.button = button;
    ev.x = x;
    ev.y = y;
    return ev;
}

// An owner callback with its reference count; subclasses answer messages.
class CTestOwner : public ITavletCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    LONG m_nRef = 0;

protected:
    virtual ~CTestOwner() = default;
};

// A screen whose input filter hands mouse records to the desktop, as the
// shell's screens do.
class CDesktopMenuManager : public CTestMenuManager {
public:
    static CDesktopMenuManager* Create() {
        CDesktopMenuManager* manager = new CDesktopMenuManager();
        manager->AddRef();
        return manager;
    }
    HRESULT PreProcess(const char* record) override {
        if (record && OBIsMouseRecord(record)) {
            CComPtr<ITavletDesktop> desktop;
            if (SUCCEEDED(Lookup(Domain_Desktop, IID_ITavletDesktop, reinterpret_cast<void**>(&desktop))) &&
                desktop && desktop->MouseFilter(record) == S_OK)
                return S_OK;
        }
        return CTestMenuManager::PreProcess(record);
    }
};

class CoreTest : public ::testing::Test {
protected:
    ~CoreTest() override {
        test_support::DestroyTavlets(widgets);
        while (started-- > 0) OBTavletUninitialize();
        test_support::CloseTheme(manager, theme);
        CloseScreen(input, manager, universe);
        SCREEN_WIDTH = 1024;
        SCREEN_HEIGHT = 600;
    }

    // Opens the screen with the sample files and, unless told otherwise,
    // starts the framework.
    void Open(const char* system = "dummy", bool start = true) {
        CopyFolders(TAVLET_SAMPLE_DIR, folder.Path(), {"Config", "Language"});
        ASSERT_NO_FATAL_FAILURE(OpenScreen(manager, system, SCREEN_WIDTH, SCREEN_HEIGHT, 255,
                                           static_cast<IOBInputFilter*>(manager), &universe, &input));
        ASSERT_EQ(test_support::RegisterTheme(manager, nullptr, &theme), S_OK);
        if (start) Start();
    }

    void Start() {
        ASSERT_EQ(OBTavletInitialize(manager), S_OK);
        ++started;
    }

    template <class I>
    CComPtr<I> Find(REFGUID domain, REFIID iid) {
        CComPtr<I> out;
        manager->Lookup(domain, iid, reinterpret_cast<void**>(&out));
        return out;
    }
    CComPtr<ITavletDesktop> Desktop() { return Find<ITavletDesktop>(Domain_Desktop, IID_ITavletDesktop); }
    CComPtr<ITavletToolTips> ToolTips() { return Find<ITavletToolTips>(Domain_ToolTips, IID_ITavletToolTips); }

    // Keeps a widget until the end of the test (destroyed then).
    ITavlet* Keep(ITavlet* t) {
        if (t) widgets.push_back(t);
        return t;
    }
    ITavlet* Make(ETavletClass kind, DWORD style, const char* text, int x, int y, int w, int h,
                  ITavlet* parent = nullptr, DWORD id = 0, ITavletCallback* cb = nullptr) {
        ITavlet* t = nullptr;
        EXPECT_EQ(OBCreateTavlet(manager, kind, style, text, x, y, w, h, 0.0f, parent, id, cb, &t), S_OK);
        return Keep(t);
    }

    // The widget under a screen pixel, or null.
    CComPtr<ITavlet> At(int x, int y) {
        CComPtr<ITavlet> hit;
        universe->FindObjectByPoint(x, y, IID_ITavlet, reinterpret_cast<void**>(&hit));
        return hit;
    }

    CScratchFolder folder;
    CDesktopMenuManager* manager = CDesktopMenuManager::Create();
    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* input = nullptr;
    CTavletTheme* theme = nullptr;
    std::vector<ITavlet*> widgets;
    int started = 0;
};

}  // namespace core_test
