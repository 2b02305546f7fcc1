// An input consumer that takes nothing and keeps no manager; tests override
// what they watch.
#pragma once

#include "OBInput.h"

// Base for fake input consumers: attaching, releasing and focus changes succeed without any
// effect, so a test overrides just the calls it wants to see.
class CStubInputConsumer : public IOBInputConsumer {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBInputConsumer || iid == IID_IUnknown) return OBAnswerInterface<IOBInputConsumer>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT AttachInputManager(IOBInputManager*) override { return S_OK; }
    HRESULT ReleaseInputManager() override { return S_OK; }
    // S_FALSE is a success code, so callers must compare with S_OK to tell that the input was not
    // taken.
    HRESULT Process(const char*) override { return S_FALSE; }
    HRESULT OnFocus() override { return S_OK; }
    HRESULT OnLostFocus() override { return S_OK; }
    HRESULT LeaveInputManager() override { return S_OK; }
    // Lets a test check that references were given back.
    LONG Count() const { return m_nRef; }

protected:
    virtual ~CStubInputConsumer() = default;

private:
    LONG m_nRef = 0;
};
