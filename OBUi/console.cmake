# Console part, input thread, console box and the line input provider.
add_library(obconsole STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_console.cpp)
target_include_directories(obconsole PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obconsole PUBLIC obui obsystem Threads::Threads)
