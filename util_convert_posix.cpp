/*
 * Converts through iconv, counting a conversion as exact only when nothing was substituted and no
 * input is left; a path is tested with stat.
 */
#include <iconv.h>
#include <sys/stat.h>

#include <cstring>

#include "util_convert.h"

bool OBConvertFromUtf8Exactly(const char* tocode, const char* src, std::vector<char>* out, size_t* produced) {
    iconv_t cd = iconv_open(tocode, "UTF-8");
    if (cd == (iconv_t)-1) return false;
    const size_t len = std::strlen(src);
    out->assign(2 * len + 2, 0);
    char* inPtr = const_cast<char*>(src);
    size_t inLeft = len;
    char* outPtr = out->data();
    size_t outLeft = out->size();
    // iconv returns the number of irreversible conversions, so a result above 0 means something
    // was approximated.
    bool ok = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == 0 && inLeft == 0;
    // Ends a stateful encoding in its initial shift state.
    if (ok) ok = iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == 0;
    iconv_close(cd);
    *produced = out->size() - outLeft;
    return ok;
}

bool OBPathExists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}
