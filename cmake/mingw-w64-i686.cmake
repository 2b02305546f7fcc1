# Cross-build of the Windows programs as 32-bit programs with mingw-w64 (i686,
# posix threads), the width of the target machines. Tests run under 32-bit
# wine, in 32-bit prefixes.
set(OB_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(OB_WINE_RUN wine32-run.sh)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
