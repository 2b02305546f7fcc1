// The input road: manager, consumers, filter, providers and the input pipe.
#pragma once

#include "OBUnknown.h"

struct IOBInputManager;

OB_DEFINE_GUID(IID_IOBInputManager, 0xE12EF360, 0xAB02, 0x11DD, 0xB6, 0x85, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_IOBInputConsumer, 0xD6598098, 0xABBD, 0x11DD, 0x80, 0x7E, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_IOBInputFilter, 0xD42AB2FC, 0x0968, 0x11DE, 0xA7, 0x62, 0x00, 0x15, 0xC5, 0x3E, 0x9F, 0x7E);
OB_DEFINE_GUID(IID_IOBInputProvider, 0x9F994CD2, 0xABD6, 0x11DD, 0xB7, 0xA1, 0x00, 0x12, 0xF0, 0xA1, 0x21, 0x37);
OB_DEFINE_GUID(IID_IOBInputPipe, 0x25220B6E, 0x2E40, 0x11DE, 0x95, 0xC7, 0x00, 0x15, 0xC5, 0x3E, 0x9F, 0x7E);

struct IOBInputConsumer : IUnknown {
    virtual HRESULT AttachInputManager(IOBInputManager* mgr) = 0;
    virtual HRESULT ReleaseInputManager() = 0;
    // S_OK: taken; S_FALSE: not taken; S_NOT_CONSUMED: a mouse record declined.
    virtual HRESULT Process(const char* record) = 0;
    virtual HRESULT OnFocus() = 0;
    virtual HRESULT OnLostFocus() = 0;
    virtual HRESULT LeaveInputManager() = 0;
};

struct IOBInputFilter : IUnknown {
    // S_FALSE passes the record on; anything else swallows it.
    virtual HRESULT PreProcess(const char* record) = 0;
    // Sees the records that no consumer took.
    virtual HRESULT PostProcess(const char* record) = 0;
};

struct IOBInputManager : IUnknown {
    virtual HRESULT Open() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT SetInputFilter(IOBInputFilter* filter) = 0;
    virtual HRESULT GetInputFilter(IOBInputFilter** out) = 0;
    virtual HRESULT AddConsumer(IOBInputConsumer* consumer, IOBInputConsumer* after) = 0;
    virtual HRESULT RemoveConsumer(IOBInputConsumer* consumer) = 0;
    virtual HRESULT GetConsumerCount(ULONG* out) = 0;
    virtual HRESULT GetFocusedConsumer(IOBInputConsumer** out) = 0;
    virtual HRESULT GetConsumer(ULONG index, IOBInputConsumer** out) = 0;
    virtual HRESULT MoveToTop(IOBInputConsumer* consumer) = 0;
    virtual HRESULT PopConsumerTo(IOBInputConsumer* target) = 0;
};

struct IOBInputProvider : IUnknown {
    virtual HRESULT Open(IOBInputManager* mgr) = 0;
    virtual HRESULT Close() = 0;
    // Waits for one event and dispatches the records it yields.
    virtual HRESULT ProcessInput() = 0;
    // TRUE while the provider waits inside ProcessInput.
    virtual BOOL IsBusy() = 0;
};

struct IOBInputPipe : IUnknown {
    virtual HRESULT PostInput(const char* record) = 0;
    virtual HRESULT PeekInput(char* buffer, ULONG* size) = 0;
    virtual HRESULT GetInput(char* buffer, ULONG* size) = 0;
    virtual HRESULT ClearInput() = 0;
    virtual BOOL HasInput() = 0;
};

// Creates the input manager with one reference held by the caller.
HRESULT OBCreateInputManager(IOBInputManager** out);

// Dispatches one record the way every provider does: the filter's PreProcess,
// then the focused consumer (keys, commands, user events) or the consumers from
// the top down until one takes it (mouse records), then the filter's
// PostProcess for a record nobody took. Returns the last consumer result, or
// the filter's result when it swallowed the record. Click synthesis after a
// release is the provider's: it dispatches the click record through here too.
HRESULT OBDispatchInputRecord(IOBInputManager* mgr, const char* record);
// The same for a record the caller has already told to be a mouse record
// (down the consumer stack) or not (to the focus).
HRESULT OBDispatchInputRecord(IOBInputManager* mgr, const char* record, bool mouse);
