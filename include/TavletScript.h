// The values of a script function call between a widget and a script
// engine: a list, a 32-bit integer and a byte string. A call list holds
// [name (string), argument (any object), result (appended by the callee)].
#pragma once

#include "OBUnknown.h"

OB_DEFINE_GUID(IID_ITSList, 0xE2A68350, 0x0F4D, 0x11E0, 0x8C, 0x62, 0x00, 0x25, 0xD3, 0x6E, 0xD9, 0x47);
OB_DEFINE_GUID(IID_ITSInteger, 0xA014819A, 0x0F4D, 0x11E0, 0x8B, 0x07, 0x00, 0x25, 0xD3, 0x6E, 0xD9, 0x47);
OB_DEFINE_GUID(IID_ITSString, 0x1A10FF2E, 0x0F4D, 0x11E0, 0xB2, 0xD1, 0x00, 0x25, 0xD3, 0x6E, 0xD9, 0x47);

// Only the reference counts are safe between threads.
struct ITSList : IUnknown {
    virtual HRESULT GetCount(ULONG* count) = 0;
    // E_FAIL past the end (out untouched); otherwise the item's own answer.
    virtual HRESULT GetItem(ULONG index, REFIID iid, void** out) = 0;
    // Appends with one reference; E_INVALIDARG for NULL.
    virtual HRESULT AddItem(IUnknown* item) = 0;
};

struct ITSInteger : IUnknown {
    virtual HRESULT GetValue(LONG* value) = 0;
    virtual HRESULT SetValue(LONG value) = 0;
};

struct ITSString : IUnknown {
    // The object's own zero-terminated buffer, valid until the next SetValue.
    virtual HRESULT GetValue(const char** text) = 0;
    virtual HRESULT GetLength(ULONG* length) = 0;
    // Copies the text; NULL gives the empty text.
    virtual HRESULT SetValue(const char* text) = 0;
};
