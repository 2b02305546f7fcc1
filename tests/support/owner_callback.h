// The counted, interface-answering part of a test's owner callback: a test
// derives from it and answers OnTavletMessage.
#pragma once

#include "Tavlet.h"

namespace test_support {

class COwnerCallback : public ITavletCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_INVALIDARG;
        if (iid == IID_ITavletCallback || iid == IID_IUnknown) return OBAnswerInterface<ITavletCallback>(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()

protected:
    virtual ~COwnerCallback() = default;

private:
    LONG m_nRef = 0;
};

}  // namespace test_support
