/*
 * Resolves a table of library functions by name on the first call and hands the same table to
 * later callers. std::call_once makes concurrent first calls wait until the table is filled.
 */
#include "text/PangoCalls.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "model/GalleryException.h"

namespace orbilan {
namespace gallery {

const PangoCalls& pangoCalls() {
    static std::once_flag once;
    static PangoCalls calls;
    static std::string failure;
    std::call_once(once, [] {
        void* library = dlopen("libpangocairo-1.0.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            // Returning normally marks the once flag as done, so a failed mapping is not tried
            // again: later calls throw the same stored text.
            failure = dlerror();
            return;
        }
#define GALLERY_PANGO_BIND(name)                                                           \
        calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(library, "pango_" #name)); \
        if (!calls.name && failure.empty()) failure = "no pango_" #name;
        GALLERY_PANGO_CALLS(GALLERY_PANGO_BIND)
#undef GALLERY_PANGO_BIND
    });
    if (!failure.empty()) throw GalleryException(("Cannot map pangocairo: " + failure).c_str());
    return calls;
}

}  // namespace gallery
}  // namespace orbilan
