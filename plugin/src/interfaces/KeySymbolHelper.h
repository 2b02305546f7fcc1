// Turns key events into key symbols (the GLX context).
#pragma once

#include "interfaces/XTypes.h"

namespace orbilan {
namespace gallery {

class KeySymbolHelper {
public:
    virtual unsigned long getKeySymbol(_XEvent& event) = 0;

protected:
    ~KeySymbolHelper() = default;
};

}  // namespace gallery
}  // namespace orbilan
