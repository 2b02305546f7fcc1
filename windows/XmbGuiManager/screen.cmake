# The installer screen of the Windows programs, over the update screen's
# progress reading that it shares with the recovery screen.
add_library(obsetuvoscreen STATIC
    ${CMAKE_CURRENT_LIST_DIR}/setuvo_menu_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setuvo_disc_search.cpp
    ${CMAKE_CURRENT_LIST_DIR}/setuvo_update_list.cpp)
target_include_directories(obsetuvoscreen PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${PROJECT_SOURCE_DIR}/XmbGuiManager ${PROJECT_SOURCE_DIR})
target_link_libraries(obsetuvoscreen PUBLIC obupdatescreen obmenumanager obtavletcore obtavlettheme obtavlet obscheduler
    obsettings obwinstartup obwinplatform obutil obsystem Threads::Threads)
tamboro_add_welkara(obsetuvoscreen)
