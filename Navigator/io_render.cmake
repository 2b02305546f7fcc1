# Byte sources and the ALSA audio output of the media components.
pkg_check_modules(TAMBORO_ALSA REQUIRED IMPORTED_TARGET GLOBAL alsa)

add_library(obmediaio STATIC
  ${CMAKE_CURRENT_LIST_DIR}/file_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/http_io.cpp
  ${CMAKE_CURRENT_LIST_DIR}/alsa_render.cpp)
target_include_directories(obmediaio PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(obmediaio PUBLIC _FILE_OFFSET_BITS=64)
target_link_libraries(obmediaio PUBLIC obinclude obsystem PkgConfig::TAMBORO_ALSA Threads::Threads)
