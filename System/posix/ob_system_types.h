// The Windows-style type names where the system has none.
#pragma once

#include <cstddef>
#include <cstdint>

typedef int32_t BOOL;
typedef uint32_t DWORD;
typedef uint32_t ULONG;
typedef int32_t LONG;
typedef uint32_t UINT;
typedef uint16_t WORD;
typedef uint8_t BYTE;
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
