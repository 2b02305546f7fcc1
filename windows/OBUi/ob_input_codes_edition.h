// The key and mouse codes of a Windows build: the installer's numbering, or
// the shell's in the earlier build.
#pragma once

#ifdef WELKARA
#include "ob_input_codes_shell.h"
#else
#include "ob_input_codes_installer.h"
#endif
