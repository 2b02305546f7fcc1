// The outside network library "./libOBNetworkManager.so.fb": its entry point
// and the two interfaces the shell uses of it. The shell calls only the slots
// named here; the placeholders keep the slot positions of the library's table.
#pragma once

#include "OBGuids.h"
#include "OBUnknown.h"

struct IOBNetworkManager : IUnknown {
    virtual HRESULT Reserved3() = 0;
    virtual HRESULT Reserved4() = 0;
    virtual HRESULT Reserved5() = 0;
    virtual HRESULT Reserved6() = 0;
    virtual HRESULT Reserved7() = 0;
    virtual HRESULT Reserved8() = 0;
    virtual HRESULT Reserved9() = 0;
    virtual HRESULT Reserved10() = 0;
    virtual HRESULT Reserved11() = 0;
    virtual HRESULT Reserved12() = 0;
    virtual HRESULT Reserved13() = 0;
    virtual HRESULT Reserved14() = 0;
    virtual HRESULT Reserved15() = 0;
    virtual HRESULT Reserved16() = 0;
    // Slot 17: once after creation.
    virtual HRESULT Start() = 0;
    // Slot 18: once before the last Release.
    virtual HRESULT Stop() = 0;
};

struct IOBNetworkEnvironmentNotify : IUnknown {
    // Slot 3; the shell sends code 13 when it shuts down.
    virtual HRESULT Notify(DWORD code, DWORD_PTR param1, DWORD_PTR param2) = 0;
};

enum { EOBNetworkNotify_Shutdown = 13 };

#define OB_NETWORK_LIBRARY "./libOBNetworkManager.so.fb"
#define OB_NETWORK_ENTRY "OBCreateNetworkManager"

typedef HRESULT (*PFNOBCreateNetworkManager)(IOBNetworkManager** out);
