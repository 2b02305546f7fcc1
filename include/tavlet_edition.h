// The widget editions, named once. Code tests these names, never the
// conditions behind them.
//   first edition    tamboro's widgets (no OB_TAVLET_LATER_EDITION)
//   OB_TAVLET_LATER_EDITION  the Windows programs' widgets; a native build of
//                    code that serves them (tests, fuzzers) may define it too
//   OB_TAVLET_SETUVO the later edition as the installer has it; WELKARA marks
//                    the earlier Windows build, which lacks its additions
//   OB_THEME_LATER_EDITION  the installer's theme; the WELKARA build keeps
//                    tamboro's theme operations
#pragma once

#if defined(_WIN32) && !defined(OB_TAVLET_LATER_EDITION)
#define OB_TAVLET_LATER_EDITION 1
#endif

#if defined(OB_TAVLET_LATER_EDITION) && !defined(WELKARA)
#define OB_TAVLET_SETUVO 1
#endif

#if defined(_WIN32) && !defined(WELKARA)
#define OB_THEME_LATER_EDITION 1
#endif
