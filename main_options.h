// The start-up configuration of tamboro and of the two Windows programs:
// defaults, the command line and the settings keys that generic options
// become. The programs differ only in their usage text and, on Windows, in
// the default screen size (the display's, set before the options are read).
#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "OBTypes.h"

struct SConfiguration {
    BOOL bHelp = FALSE;
    std::string system = "sdl";
    int selItem = 0;
    int selSubItem = 0;
    int activate = 0;
    int showCursor = 1;
    std::string extraStartupScript;
    int autoWindows = 0;
    std::string background = "solvane/background.png";
    std::string uix;
    int mode = 0;  // 1: message-box mode
    // (settings key, value) of every generic option, in command-line order.
    std::vector<std::pair<std::string, std::string>> extraArgs;
    int screenWidth = 1024;
    int screenHeight = 600;
};

enum { ETamboroMode_Normal = 0, ETamboroMode_MessageBox = 1 };

enum EOBProgram { EOBProgram_Tamboro, EOBProgram_Setuvo, EOBProgram_Welkara };

// The program this build makes (kOBThisProgram), from the build's half:
// posix/ or windows/.
#include "main_options_edition.h"

// "--mb_title" -> "__MbTitle": the option name after "--" with its first
// letter and every letter after an underscore upper-cased, underscores dropped.
std::string OBOptionSettingKey(const char* option);

// Fills `config` from the defaults and then from the arguments. An option
// that needs a value but ends the line is skipped; a malformed resolution
// keeps the default size.
void processArguments(int argc, const char* const* argv, SConfiguration* config);

// The text of --help, followed by one empty line.
void ShowHelp(FILE* out = stdout, EOBProgram program = kOBThisProgram);
