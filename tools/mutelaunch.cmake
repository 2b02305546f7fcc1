# Mutelaunch: runs a command line without a console window and ends with
# its exit code (Windows only).
if(NOT WIN32)
  return()
endif()
add_executable(Mutelaunch WIN32 ${CMAKE_CURRENT_LIST_DIR}/mutelaunch/mutelaunch.cpp)
target_link_options(Mutelaunch PRIVATE -municode)
# Beside the programs that start it (windows/CMakeLists.txt).
install(TARGETS Mutelaunch RUNTIME DESTINATION . COMPONENT windows)
