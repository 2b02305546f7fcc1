// What the test plug-ins show of themselves to the tests.
#pragma once

#include "OBUnknown.h"

OB_DEFINE_GUID(IID_ITestPluginMarker, 0x6A1E0C11, 0x2B7D, 0x4E0F, 0x9A, 0x31, 0x5C, 0x44, 0x10, 0x7B, 0x02, 0x01);
// General plug-ins register their component under this domain with the
// first letter of their name in the last byte.
OB_DEFINE_GUID(Domain_TestPluginBase, 0x6A1E0C12, 0x2B7D, 0x4E0F, 0x9A, 0x31, 0x5C, 0x44, 0x10, 0x7B, 0x02, 0x00);

struct ITestPluginMarker : IUnknown {
    virtual const char* PluginName() = 0;
    // The `outer` the factory received with the component request.
    virtual IUnknown* Outer() = 0;
};

inline GUID TestPluginDomain(const char* name) {
    GUID domain = Domain_TestPluginBase;
    domain.Data4[7] = (uint8_t)name[0];
    return domain;
}
