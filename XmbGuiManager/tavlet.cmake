# The widget object CTavlet (library obtavlet).
#
# The input processing, list box and drop list, menu and edit box input
# bodies of CTavlet are member functions in their own sources:
#   tavlet_process.cpp tavlet_listbox.cpp tavlet_menu.cpp tavlet_edit_input.cpp
# Each one that exists in this folder is compiled into obtavlet; for one that
# does not exist yet, the placeholder of the same name in tavlet_fallback/ is
# compiled instead, so that the library always links.
pkg_check_modules(TAVLET_DIRECTFB REQUIRED IMPORTED_TARGET directfb)

add_library(obtavlet STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tavlet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_focus.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_draw.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_kinds.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_desktop_link.cpp
)
foreach(part process listbox menu edit_input)
    if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/tavlet_${part}.cpp)
        target_sources(obtavlet PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tavlet_${part}.cpp)
    else()
        target_sources(obtavlet PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tavlet_fallback/${part}.cpp)
    endif()
endforeach()
target_include_directories(obtavlet PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obtavlet PUBLIC obinclude obgraphic obui obutil obxml obsystem
    PkgConfig::TAVLET_DIRECTFB Threads::Threads)
