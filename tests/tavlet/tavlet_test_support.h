// Widgets on a real menu manager, the real theme of the sample working folder
// and the real universe on DirectFB's dummy system. Widgets are built the
// way the factory builds them (CTavlet::CreateInstance).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "OBInput.h"
#include "TavletTheme.h"
#include "env_test_support.h"
#include "graphic_support.h"
#include "Tavlet/tavlet.h"
#include "tavlet_face.h"
#include "tavlet_screen.h"
#include "TavletTheme/tavlet_theme.h"

namespace tavlet_test {

struct ScreenSize {
    int width;
    int height;
};

inline std::string PrintScreen(const ::testing::TestParamInfo<ScreenSize>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// One received message.
struct Message {
    ETavletMessage msg;
    DWORD_PTR p1;
    DWORD_PTR p2;
    UINT notify;  // the notification code of ETavletMessage_Notify
};

// Records every message; `handler` may answer or act on one.
class CRecorder final : public ITavletCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT OnTavletMessage(ETavletMessage msg, DWORD_PTR p1, DWORD_PTR p2) override {
        UINT notify = msg == ETavletMessage_Notify ? reinterpret_cast<STavletNotify*>(p2)->type : 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            messages.push_back({msg, p1, p2, notify});
        }
        if (handler) return handler(msg, p1, p2);
        return S_FALSE;
    }
    int Count(ETavletMessage msg) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (const Message& m : messages) n += m.msg == msg;
        return n;
    }
    std::vector<Message> Of(ETavletMessage msg) {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.msg == msg) out.push_back(m);
        return out;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        messages.clear();
    }

    LONG m_nRef = 0;
    std::mutex mutex;
    std::vector<Message> messages;
    std::function<HRESULT(ETavletMessage, DWORD_PTR, DWORD_PTR)> handler;
};

class TavletTest : public ::testing::Test {
protected:
    virtual ~TavletTest() {
        test_support::DestroyTavlets(widgets);
        for (IDirectFBSurface* s : images) s->Release(s);
        test_support::CloseTheme(manager, theme);
        CloseScreen(input, manager, universe);
        SCREEN_WIDTH = 1024;
        SCREEN_HEIGHT = 600;
    }

    // Opens the screen at the given size with the sample theme and language.
    void OpenAt(int width, int height) {
        SCREEN_WIDTH = width;
        SCREEN_HEIGHT = height;
        CopyFolders(TAVLET_SAMPLE_DIR, folder.Path(), {"Config", "Language"});
        ASSERT_NO_FATAL_FAILURE(
            OpenScreen(manager, "dummy", width, height, 0, static_cast<IOBInputFilter*>(manager), &universe, &input));
        ASSERT_EQ(test_support::RegisterTheme(manager, nullptr, &theme), S_OK);
    }

    // A widget kept until the end of the test (destroyed then).
    ITavlet* Make(ETavletClass kind, DWORD style, const char* text, int x, int y, int w, int h,
                  ITavlet* parent = nullptr, DWORD id = 0, ITavletCallback* cb = nullptr) {
        ITavlet* t = nullptr;
        CTavlet::CreateInstance(manager, kind, style, text, x, y, w, h, 0.0f, parent, id, cb, &t);
        if (t) widgets.push_back(t);
        return t;
    }

    static CTavlet* C(ITavlet* t) { return CTavlet::FromTavlet(t); }

    // The widget list keeps the widget alive.
    template <class I>
    static I* Face(ITavlet* t, REFIID iid) {
        return test_support::TavletFace<I>(t, iid);
    }

    // A solid image, kept until the end of the test.
    IDirectFBSurface* Solid(int w, int h, uint32_t argb) {
        IDirectFB* dfb = nullptr;
        universe->GetDirectFB(&dfb);
        IDirectFBSurface* s = nullptr;
        test_support::CreateSolidSurface(dfb, w, h, argb, &s);
        dfb->Release(dfb);
        images.push_back(s);
        return s;
    }

    static uint32_t Pixel(ITavlet* t, int x, int y) { return graphic_test::PixelAt(C(t)->m_surface, x, y); }

    // Bounding box of the pixels of a colour test in a widget's surface.
    template <class Pred>
    static DFBRectangle Box(ITavlet* t, Pred pred) {
        return test_support::PixelBox(C(t)->m_surface, pred);
    }

    CScratchFolder folder;
    CTestMenuManager* manager = CTestMenuManager::Create();
    IOBGraphicUniverse* universe = nullptr;
    IOBInputManager* input = nullptr;
    CTavletTheme* theme = nullptr;
    std::vector<ITavlet*> widgets;
    std::vector<IDirectFBSurface*> images;
};

}  // namespace tavlet_test
