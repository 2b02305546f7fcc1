// Libraries the test browser maps at their first use (dlopen), so that a
// plug-in start that never calls them does not load them, nor has every
// symbol lookup of the GL driver search them.
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace npharness {

// `function` is `name` of the mapped `library`; false when it has none.
template <typename F>
bool bindSymbol(void* library, const char* name, F& function) {
  function = reinterpret_cast<F>(dlsym(library, name));
  return function != nullptr;
}

// The table of calls `bind` fills from `library` (and whatever set-up it
// does), made once for the process, the library never unmapped; null when
// the library or one of the calls is missing.
template <typename Table>
const Table* loadOnce(const char* library, bool (*bind)(void* handle, Table& table)) {
  static std::once_flag once;
  static Table table;
  static bool loaded = false;
  std::call_once(once, [&] {
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    loaded = handle && bind(handle, table);
    if (!loaded) std::fprintf(stderr, "npharness: no %s: %s\n", library, handle ? "incomplete" : dlerror());
  });
  return loaded ? &table : nullptr;
}

}  // namespace npharness
