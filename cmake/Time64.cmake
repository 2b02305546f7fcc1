# 64-bit time_t on 32-bit Linux for the code included from here: the plug-ins,
# the tools and their tests (a no-op on 64-bit).
# The shell's folders keep the C library's default: Debian's i386 DirectFB is
# built with a 32-bit time_t and carries struct timeval inside DFBInputEvent and
# DFBWindowEvent, so a wider one would move every field after the timestamp.
if(NOT WIN32)
  add_compile_definitions(_TIME_BITS=64)
endif()
