// The steps of the Windows programs' start-up and shut-down that stand
// without the screen: the arguments, the working folder, the defaults from
// the display and the network library.
#pragma once

#include <string>
#include <vector>

#include "main_network.h"
#include "main_options.h"

// The arguments of a wide command line, program path first, each as UTF-8.
std::vector<std::string> OBWinSplitCommandLine(const wchar_t* commandLine);
// The arguments of this process's command line.
std::vector<std::string> OBWinArguments();

// Makes the folder of the program file the current folder, so every relative
// path of the program is read beside it. False (the folder unchanged) when
// the program's path has no folder part or the folder cannot be entered.
bool OBWinUseProgramFolder();

// What this edition sets up for the whole process before it reads options:
// no system dialog for a drive without media (Setuvo), numbers read with a
// point whatever the user's locale (Welkara).
void OBWinPrepareProcess();

// The configuration's defaults: the primary display's size as the screen.
void OBWinConfigurationDefaults(SConfiguration* config);

// Loads "./libOBNetworkManager.so" and starts its manager, saying so on the
// standard output as the start-up's own line when the library is missing.
void OBWinLoadNetworkLibrary(COBNetworkLibrary* library);

// The message-box style a "--mb_style" value names ("ok" ... "custom"), or
// -1 for any other text.
int OBMessageBoxStyleFromName(const char* name);
// The "--mb_style" value of a style; null for styles without one (6 to 14,
// above 15, styles with default-button bits).
const char* OBMessageBoxStyleName(DWORD style);
