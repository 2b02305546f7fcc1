// The program a Windows build makes: the installer, or the earlier build.
#pragma once

#ifdef WELKARA
constexpr EOBProgram kOBThisProgram = EOBProgram_Welkara;
#else
constexpr EOBProgram kOBThisProgram = EOBProgram_Setuvo;
#endif
