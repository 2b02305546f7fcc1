# Cross-media-bar items: category, leaf, tree, the derived bases, the
# system-command, application, file, photo-folder, photo and music items.
pkg_check_modules(XMBITEMS_DIRECTFB REQUIRED IMPORTED_TARGET directfb)

add_library(obxmbitems STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_item_list.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_base_sub_menu_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_base_menu_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_base_tree_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_base_sub_menu_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_base_menu_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_base_tree_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_label.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_system_call_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_app_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_file_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_task_file_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_photo_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_music_item.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_photo_playlist.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_xmb_photo_folder_item.cpp
)
target_include_directories(obxmbitems PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obxmbitems PUBLIC obinclude obscheduler obgraphic obui obutil obsystem
    obmusictags PkgConfig::XMBITEMS_DIRECTFB Threads::Threads)
