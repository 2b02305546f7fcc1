// The key and mouse codes of tamboro's build: the shell's numbering.
#pragma once

#include "ob_input_codes_shell.h"
