# Settings service, special folders and the XML facade.
if(WIN32)
  set(ob_settings_platform ${CMAKE_CURRENT_LIST_DIR}/ob_settings_win.cpp)
else()
  set(ob_settings_platform ${CMAKE_CURRENT_LIST_DIR}/ob_settings_posix.cpp)
endif()
add_library(obsettings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ob_global_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_file_replacement.cpp
  ${ob_settings_platform})
target_include_directories(obsettings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obsettings PUBLIC obinclude obxml obsystem Threads::Threads)
if(WIN32)
  tamboro_add_welkara(obsettings)
endif()
