# The key numbering of the build (ob_input_codes_edition.h) is its half of
# OBInputCodes.h: posix/ here, or windows/OBUi/.
if(WIN32)
  set(ob_input_codes_half ${PROJECT_SOURCE_DIR}/windows/OBUi)
else()
  set(ob_input_codes_half ${CMAKE_CURRENT_LIST_DIR}/posix)
endif()

# Input manager and the shared dispatch road.
add_library(obui STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ob_input_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_input_dispatch.cpp
)
target_include_directories(obui PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${ob_input_codes_half})
target_link_libraries(obui PUBLIC obsystem)

# The window-message input of the Windows programs, without the system:
# key table, mouse records, clicks and the record queue.
add_library(obwindowinput STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_window_input.cpp)
target_include_directories(obwindowinput PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${ob_input_codes_half})
target_link_libraries(obwindowinput PUBLIC obsystem Threads::Threads)
if(WIN32)
  tamboro_add_welkara(obwindowinput)
endif()
if(WIN32)
  tamboro_add_welkara(obui)
endif()
