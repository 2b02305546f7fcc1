# The widget object CTavlet (library obtavlet).
#
# The input processing, list box and drop list, menu and edit box input
# bodies of CTavlet are member functions in their own sources. One source
# for both systems: on DirectFB surfaces in tamboro, on the graphic
# universe's surfaces on Windows.
add_library(obtavlet STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tavlet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_focus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_draw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_kinds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_desktop_link.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_process.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_listbox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_menu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_edit_input.cpp
)
target_include_directories(obtavlet PUBLIC ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
  target_link_libraries(obtavlet PUBLIC obinclude obgraphicapi obui obutil obxml obsystem obtavletscript
      Threads::Threads)
else()
  pkg_check_modules(TAVLET_DIRECTFB REQUIRED IMPORTED_TARGET directfb)
  target_link_libraries(obtavlet PUBLIC obinclude obgraphic obui obutil obxml obsystem
      PkgConfig::TAVLET_DIRECTFB Threads::Threads)
endif()
