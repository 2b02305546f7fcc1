// The component environment: a registry of objects keyed by domain GUIDs and
// the creation of components by role GUID and type number.
#pragma once

#include "OBGuids.h"
#include "OBUnknown.h"

struct IOBAppEnvironment : IUnknown {
    // Factory plug-ins are asked first, then the built-in table; `outer` goes
    // to factory plug-ins only. E_FAIL when nothing could be created.
    virtual HRESULT CreateComponent(REFGUID role, DWORD type, IUnknown* outer, REFIID iid, void** out) = 0;
    // E_FAIL when the domain is taken; otherwise the registry holds one reference.
    virtual HRESULT Register(REFGUID domain, IUnknown* object) = 0;
    // S_FALSE when the domain is not registered.
    virtual HRESULT Unregister(REFGUID domain) = 0;
    // E_FAIL when the domain is not registered, else the object's QueryInterface.
    virtual HRESULT Lookup(REFGUID domain, REFIID iid, void** out) = 0;
};

// The face the media components receive; answered under IID_IOBAppEnvironment.
struct IOBMediaEnvironment : IOBAppEnvironment {};
