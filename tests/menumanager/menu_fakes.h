// Fakes that watch the menu manager: a callback that counts its calls and
// a consumer above the console that leaves when asked.
#pragma once

#include "OBInput.h"
#include "OBXmbGuiManager.h"
#include "stub_input_consumer.h"

class CCallback final : public IOBXmbGuiManagerCallback {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IOBXmbGuiManagerCallback || iid == IID_IUnknown)
            return OBAnswerInterface<IOBXmbGuiManagerCallback>(this, out);
        return E_NOINTERFACE;
    }
    OB_IMPLEMENT_REFCOUNT()
    HRESULT Notify(DWORD a, DWORD b, DWORD c) override {
        ++notified;
        sum += a + b + c;
        return S_OK;
    }
    LONG Count() const { return m_nRef; }
    int notified = 0;
    DWORD sum = 0;

private:
    LONG m_nRef = 0;
};

// A consumer that leaves the stack when asked.
class CLeavingConsumer final : public CStubInputConsumer {
public:
    HRESULT AttachInputManager(IOBInputManager* mgr) override {
        m_mgr = mgr;
        return mgr->AddConsumer(this, nullptr);
    }
    HRESULT Process(const char*) override { return S_OK; }
    HRESULT LeaveInputManager() override {
        ++left;
        return m_mgr->RemoveConsumer(this);
    }
    int left = 0;

private:
    IOBInputManager* m_mgr = nullptr;
};
