// Windows-style type names shared by the shell programs.
// Interface types are fixed-width: DWORD, ULONG and LONG are 32-bit on every
// build; a value that carries a pointer uses the pointer-sized types. Each
// build's include path gives the platform's half, ob_system_types.h: the
// system's own types on Windows (windows/System/), their stand-ins
// elsewhere (System/posix/).
#pragma once

#include <cstddef>
#include <cstdint>

#include "ob_system_types.h"

typedef uint64_t QWORD;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
