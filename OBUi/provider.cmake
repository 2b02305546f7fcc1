# DirectFB input provider: DirectFB events to input records and back.
pkg_check_modules(DIRECTFB REQUIRED IMPORTED_TARGET directfb)
add_library(obdfbinput STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ob_dfb_keyboard_input_provider.cpp
)
target_include_directories(obdfbinput PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obdfbinput PUBLIC obui obgraphic PkgConfig::DIRECTFB Threads::Threads)
