// A desktop that records the pointer captures the widgets ask for.
#pragma once

#include <vector>

#include "TavletDesktop.h"

namespace test_support {

// Records the widget that holds the pointer capture.
class CCaptureDesktop final : public ITavletDesktop {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == IID_ITavletDesktop)
            return OBAnswerInterface(static_cast<ITavletDesktop*>(this), out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()

    HRESULT SetCapture(ITavlet* tavlet) override {
        captures.push_back(tavlet);
        return S_OK;
    }
    HRESULT GetHover(ITavlet** hover) override {
        *hover = nullptr;
        return S_OK;
    }
    HRESULT SetHover(ITavlet*) override { return S_OK; }
#ifdef OB_TAVLET_SETUVO
    HRESULT GetFocusedTavlet(ITavlet** focused) override {
        *focused = nullptr;
        return E_FAIL;
    }
#endif
    HRESULT FindTavletByPoint(int, int, ITavlet** ppv) override {
        *ppv = nullptr;
        return S_FALSE;
    }
    HRESULT MouseFilter(const char*) override { return S_FALSE; }
    HRESULT Clock() override { return S_OK; }

    std::vector<ITavlet*> captures;  // NULL entries are releases

private:
    LONG m_nRef = 0;
};

}  // namespace test_support
