# Software audio decoder over FFmpeg and the MP3, WAV and WMA navigators.
pkg_check_modules(FFMPEG_AUDIO REQUIRED IMPORTED_TARGET libavcodec libavutil libswresample)

# The format parsers and the byte reader stand alone so that the fuzzers and
# the tag readers can take them without FFmpeg.
add_library(obmediaformats STATIC
  ${CMAKE_CURRENT_LIST_DIR}/byte_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mp3_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/asf_format.cpp)
target_include_directories(obmediaformats PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obmediaformats PUBLIC obinclude obsystem)

add_library(obnavigator STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ffmpeg_audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sw_decoder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/navigator_base.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mp3_navigator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wav_navigator.cpp
  ${CMAKE_CURRENT_LIST_DIR}/wma_navigator.cpp)
target_include_directories(obnavigator PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obnavigator PUBLIC obmediaformats obmediaio obinclude obsystem PkgConfig::FFMPEG_AUDIO
  Threads::Threads)
