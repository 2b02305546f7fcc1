# Settings service, special folders and the XML facade.
add_library(obsettings STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ob_global_service.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_settings_posix.cpp)
target_include_directories(obsettings PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obsettings PUBLIC obinclude obxml obsystem Threads::Threads)
