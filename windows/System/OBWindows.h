// <windows.h> for the Windows builds, with the names the shell's interfaces
// use for their own operations freed from the system's A/W macros, so that a
// name means the same in every file whatever it includes first.
#pragma once

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#undef SendMessage
#undef LoadString
#undef LoadImage
#undef CreateFont
#undef DrawText
#undef GetObject
#undef GetMessage
#undef PostMessage
#undef CreateWindow
#undef GetClassName
#endif
