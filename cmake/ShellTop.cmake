# Sources at the top level of the shell.
set(top ${CMAKE_CURRENT_SOURCE_DIR})
if(EXISTS ${top}/util.cpp)
  add_library(obutil STATIC ${top}/util.cpp ${top}/ntfs_util.cpp)
  target_include_directories(obutil PUBLIC ${top})
  target_link_libraries(obutil PUBLIC obsystem)
endif()
