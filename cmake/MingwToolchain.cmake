# What both mingw-w64 toolchains share (posix threads). The including file
# sets OB_MINGW_TRIPLE, CMAKE_SYSTEM_PROCESSOR and OB_WINE_RUN, the wine
# launcher of its width. The runtime (libgcc, libstdc++, winpthreads) is
# linked statically, so the programs need no DLL beside the system's.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${OB_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${OB_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${OB_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${OB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs and discovery run under wine.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/${OB_WINE_RUN})
