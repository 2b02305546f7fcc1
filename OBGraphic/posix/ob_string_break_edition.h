// Line breaking as tamboro's build has it.
#pragma once

// A word longer than the line is broken after its last character that fits.
constexpr bool kOBStringBreakCutsWords = true;
