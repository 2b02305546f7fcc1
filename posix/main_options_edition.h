// The program tamboro's build makes.
#pragma once

constexpr EOBProgram kOBThisProgram = EOBProgram_Tamboro;
