// The network library as tamboro's edition has it.
#pragma once

#include "OBUnknown.h"

// Start follows the placeholders at once.
using IOBNetworkEditionSlots = IOBNetworkReservedSlots;

struct IOBNetworkEnvironmentNotify : IUnknown {
    // Slot 3; the shell sends EOBNetworkNotify_Shutdown when it shuts down.
    virtual HRESULT Notify(DWORD code, DWORD_PTR param1, DWORD_PTR param2) = 0;
};

enum { EOBNetworkNotify_Shutdown = 13 };

#define OB_NETWORK_LIBRARY "./libOBNetworkManager.so.fb"
#define OB_NETWORK_START_SLOT 17

inline HRESULT OBNotifyNetworkShutdown(IOBNetworkEnvironmentNotify* notify) {
    return notify->Notify(EOBNetworkNotify_Shutdown, 0, 0);
}
