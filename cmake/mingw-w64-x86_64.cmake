# Cross-build of the Windows programs with mingw-w64 (x86_64, posix threads).
# Tests run through wine.
set(OB_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(OB_WINE_RUN wine-run.sh)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
