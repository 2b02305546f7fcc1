// The input manager: a consumer stack whose top has the focus, and one filter.
#pragma once

#include <vector>

#include "OBInput.h"

class COBInputManager : public IOBInputManager {
public:
    COBInputManager() = default;

    HRESULT QueryInterface(REFIID iid, void** out) override;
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
    // Index of the first place of `consumer` from the top, or -1.
    int Find(IOBInputConsumer* consumer) const;

    LONG m_nRef = 0;
    IOBInputFilter* m_filter = nullptr;
    std::vector<IOBInputConsumer*> m_vxCsmrs;  // index 0 is the top
};
