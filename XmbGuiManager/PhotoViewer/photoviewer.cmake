# The photo viewer object: one picture full-screen with zoom, pan, quarter
# turns and transitions.
pkg_check_modules(PHOTOVIEWER_DIRECTFB REQUIRED IMPORTED_TARGET directfb)
add_library(obphotoviewer STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_photo.cpp)
target_include_directories(obphotoviewer PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The eased step the menu items take too (header only).
target_include_directories(obphotoviewer PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../XmbItems)
target_link_libraries(obphotoviewer PUBLIC obinclude obgraphic obsystem PkgConfig::PHOTOVIEWER_DIRECTFB
    Threads::Threads)
