# The recovery and update screen (library obrecovery).
add_library(obrecovery STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_recovery_menu_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_progress_line.cpp ${CMAKE_CURRENT_LIST_DIR}/ob_update_progress.cpp ${CMAKE_CURRENT_LIST_DIR}/ob_update_screen.cpp)
target_include_directories(obrecovery PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obrecovery PUBLIC obmenumanager obtavletcore obtavlettheme obtavlet obscheduler obsettings
    obshellbox obgraphic obutil obsystem Threads::Threads)
