# The DirectFB graphic universe, its surface, font and image decoder
# wrappers and the DirectFB image utilities.
pkg_check_modules(DIRECTFB REQUIRED IMPORTED_TARGET directfb)

add_library(obgraphic STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ob_graphic_universe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_composition.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_graphic_wrappers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_image_load.cpp
    ${CMAKE_CURRENT_LIST_DIR}/dfb_util.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_blend.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_ahead.cpp
)
target_include_directories(obgraphic PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obgraphic PUBLIC obsystem PkgConfig::DIRECTFB Threads::Threads PRIVATE obutil)
