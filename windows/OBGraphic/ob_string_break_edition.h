// Line breaking as a Windows build has it.
#pragma once

// A word longer than the line is broken after its last character that fits;
// the earlier build leaves such a line empty.
#ifdef WELKARA
constexpr bool kOBStringBreakCutsWords = false;
#else
constexpr bool kOBStringBreakCutsWords = true;
#endif
