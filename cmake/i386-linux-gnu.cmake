# 32-bit x86 Linux build with Debian's multiarch i386 libraries.
# The host runs i386 programs itself, so this is no cross build as CMake sees
# it: tests, discovery and the code generators run directly, and protoc stays
# the host's (its output does not depend on the word size).
set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)

# pkg-config sees the i386 libraries and the architecture-free ones only.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
# find_library and find_package must never settle for a 64-bit copy.
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu /usr/lib/x86_64-linux-gnu/cmake)
set(CMAKE_FIND_LIBRARY_CUSTOM_LIB_SUFFIX "")

# Floating point in SSE2 registers, as on x86_64: x87's 80-bit intermediates
# round layout, easing and texture arithmetic differently from the 64-bit
# build, whose fixtures and golden pictures both builds share. The target's
# netbook processors all have SSE2.
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
