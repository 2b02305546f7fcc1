# The installer screen of the Windows programs, with the progress reading it
# shares with the recovery screen and the command runner it reads through.
set(screen_dir ${CMAKE_CURRENT_LIST_DIR})
set(shared_dir ${PROJECT_SOURCE_DIR}/XmbGuiManager/Recovery)
add_library(obsetuvoscreen STATIC
    ${screen_dir}/setuvo_menu_manager.cpp
    ${screen_dir}/setuvo_disc_search.cpp
    ${screen_dir}/setuvo_update_list.cpp
    ${shared_dir}/ob_progress_line.cpp
    ${shared_dir}/ob_update_progress.cpp
    ${shared_dir}/ob_update_screen.cpp
    ${PROJECT_SOURCE_DIR}/windows/main_command_win.cpp)
target_include_directories(obsetuvoscreen PUBLIC ${screen_dir} ${PROJECT_SOURCE_DIR}/XmbGuiManager ${PROJECT_SOURCE_DIR})
target_link_libraries(obsetuvoscreen PUBLIC obmenumanager obtavletcore obtavlettheme obtavlet obscheduler obsettings
    obwinstartup obwinplatform obutil obsystem Threads::Threads)
tamboro_add_welkara(obsetuvoscreen)
