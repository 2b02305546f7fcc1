// The network library as the Windows programs' editions have it: two more
// placeholders before Start, a third notification argument, and a shutdown
// code that the earlier build numbers differently.
#pragma once

#include "OBUnknown.h"

struct IOBNetworkEditionSlots : IOBNetworkReservedSlots {
    virtual HRESULT Reserved17() = 0;
    virtual HRESULT Reserved18() = 0;
};

struct IOBNetworkEnvironmentNotify : IUnknown {
    // Slot 3; the shell sends EOBNetworkNotify_Shutdown when it shuts down.
    virtual HRESULT Notify(DWORD code, DWORD_PTR param1, DWORD_PTR param2, DWORD_PTR param3) = 0;
};

#ifdef WELKARA
enum { EOBNetworkNotify_Shutdown = 15 };
#else
enum { EOBNetworkNotify_Shutdown = 18 };
#endif

#define OB_NETWORK_LIBRARY "./libOBNetworkManager.so"
#define OB_NETWORK_START_SLOT 19

inline HRESULT OBNotifyNetworkShutdown(IOBNetworkEnvironmentNotify* notify) {
    return notify->Notify(EOBNetworkNotify_Shutdown, 0, 0, 0);
}
