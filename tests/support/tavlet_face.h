// A widget's kind interface for the widget tests of both systems.
#pragma once

#include "Tavlet.h"

namespace test_support {

// The interface, or null; it holds no reference of its own, so the caller's
// reference to the widget keeps it alive.
template <class I>
I* TavletFace(ITavlet* t, REFIID iid) {
    void* out = nullptr;
    if (FAILED(t->QueryInterface(iid, &out))) return nullptr;
    t->Release();
    return static_cast<I*>(out);
}

}  // namespace test_support
