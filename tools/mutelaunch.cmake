# Mutelaunch: runs a command line without a console window and ends with
# its exit code (Windows only).
if(NOT WIN32)
  return()
endif()
add_executable(Mutelaunch WIN32 ${CMAKE_CURRENT_LIST_DIR}/mutelaunch/mutelaunch.cpp)
target_link_options(Mutelaunch PRIVATE -municode)
install(TARGETS Mutelaunch RUNTIME DESTINATION bin)
