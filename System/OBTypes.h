// Windows-style type names shared by the shell programs.
// Interface types are fixed-width: DWORD, ULONG and LONG are 32-bit on every
// build; a value that carries a pointer uses the pointer-sized types.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
// The system's own types: GDI+ and the other system headers need them.
#include "OBWindows.h"
typedef uint64_t QWORD;
#else
typedef int32_t BOOL;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef uint64_t QWORD;
typedef char CHAR;
typedef const CHAR* LPCSTR;
typedef CHAR* LPSTR;
typedef const wchar_t* LPCWSTR;
typedef void* LPVOID;
typedef int32_t HRESULT;

// Pointer-sized parameters (widget message parameters, callback cookies).
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;

// The calling convention of IUnknown's three slots: the system's __stdcall on
// 32-bit Windows, where IUnknown is the system's; nothing elsewhere.
#define STDMETHODCALLTYPE
#endif

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
