/*
 * Routes one input record through the manager's filter and then to its consumers. Mouse records go
 * down the stack from the top until a consumer answers S_OK; others go to the focused consumer
 * alone.
 */
#include "OBInput.h"
#include "OBInputCodes.h"

HRESULT OBDispatchInputRecord(IOBInputManager* mgr, const char* record) {
    return OBDispatchInputRecord(mgr, record, record && OBIsMouseRecord(record));
}

HRESULT OBDispatchInputRecord(IOBInputManager* mgr, const char* record, bool mouse) {
    if (!mgr || !record) return E_INVALIDARG;

    CComPtr<IOBInputFilter> filter;
    mgr->GetInputFilter(&filter);
    HRESULT hr = filter ? filter->PreProcess(record) : S_FALSE;
    // Any filter answer but S_FALSE ends the dispatch here and becomes the result.
    if (hr != S_FALSE) return hr;

    if (mouse) {
        ULONG count = 0;
        mgr->GetConsumerCount(&count);
        // The count is read again each round because Process may change the stack.
        for (ULONG i = 0; i < count; mgr->GetConsumerCount(&count)) {
            CComPtr<IOBInputConsumer> consumer;
            if (FAILED(mgr->GetConsumer(i, &consumer))) break;
            hr = consumer->Process(record);
            if (hr == S_OK) break;
            ++i;
        }
    } else {
        CComPtr<IOBInputConsumer> focused;
        if (SUCCEEDED(mgr->GetFocusedConsumer(&focused))) hr = focused->Process(record);
    }

    if (filter && hr == S_FALSE) filter->PostProcess(record);
    return hr;
}
