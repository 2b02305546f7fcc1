// The common body of the media factories: the new object takes one
// reference, is asked for the caller's interface and drops its reference,
// so an unsupported interface destroys it again (E_NOINTERFACE).
#pragma once

#include <new>
#include <utility>

#include "OBUnknown.h"

template <class T, class... Args>
HRESULT OBCreateMediaObject(REFIID iid, void** out, Args&&... args) {
    T* object = new (std::nothrow) T(std::forward<Args>(args)...);
    if (!object) return E_FAIL;
    object->AddRef();
    HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}
