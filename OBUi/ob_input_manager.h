// The input manager: a consumer stack whose top has the focus, and one filter.
// The input thread reads the stack while the main thread changes it (a screen
// leaving on a stop signal), so the stack is read and changed under a lock;
// the consumers' callbacks run outside it, as they may call back in.
#pragma once

#include <mutex>
#include <vector>

#include "OBInput.h"

class COBInputManager : public IOBInputManager {
public:
    COBInputManager() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    OB_IMPLEMENT_REFCOUNT()

    HRESULT Open() override;
    HRESULT Close() override;
    HRESULT SetInputFilter(IOBInputFilter* filter) override;
    HRESULT GetInputFilter(IOBInputFilter** out) override;
    HRESULT AddConsumer(IOBInputConsumer* consumer, IOBInputConsumer* after) override;
    HRESULT RemoveConsumer(IOBInputConsumer* consumer) override;
    HRESULT GetConsumerCount(ULONG* out) override;
    HRESULT GetFocusedConsumer(IOBInputConsumer** out) override;
    HRESULT GetConsumer(ULONG index, IOBInputConsumer** out) override;
    HRESULT MoveToTop(IOBInputConsumer* consumer) override;
    HRESULT PopConsumerTo(IOBInputConsumer* target) override;

protected:
    virtual ~COBInputManager() = default;

private:
    // Index of the first place of `consumer` from the top, or -1; with the lock held.
    int Find(IOBInputConsumer* consumer) const;

    LONG m_nRef = 0;
    std::mutex m_lock;  // guards m_filter and m_vxCsmrs
    IOBInputFilter* m_filter = nullptr;
    std::vector<IOBInputConsumer*> m_vxCsmrs;  // index 0 is the top
};
