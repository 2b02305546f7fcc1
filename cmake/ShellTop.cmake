# Sources at the top level of the shell.
set(top ${CMAKE_CURRENT_SOURCE_DIR})
if(EXISTS ${top}/util.cpp)
  set(obutil_sources ${top}/util.cpp)
  # The NTFS attribute call reaches a Linux driver.
  if(WIN32)
    list(APPEND obutil_sources ${top}/util_convert_win.cpp)
  else()
    list(APPEND obutil_sources ${top}/ntfs_util.cpp ${top}/util_convert_posix.cpp)
  endif()
  add_library(obutil STATIC ${obutil_sources})
  target_include_directories(obutil PUBLIC ${top})
  target_link_libraries(obutil PUBLIC obsystem)
  if(WIN32)
    tamboro_add_welkara(obutil)
  endif()
endif()

# The metadata readers stay with the Linux shell.
if(WIN32)
  return()
endif()

# The cover-art cache of the music items.
if(EXISTS ${top}/audio_util.cpp)
  add_library(obaudioutil STATIC ${top}/audio_util.cpp)
  target_include_directories(obaudioutil PUBLIC ${top})
  target_link_libraries(obaudioutil PUBLIC obid3 obasfinfo obsettings obutil)
endif()
