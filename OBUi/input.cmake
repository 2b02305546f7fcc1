# Input manager and the shared dispatch road.
add_library(obui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ob_input_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_input_dispatch.cpp
)
target_include_directories(obui PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obui PUBLIC obsystem)
