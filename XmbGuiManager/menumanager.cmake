# Menu manager base: component environment, plug-in loader, resources,
# language tables and the wallpapers.

# The registry of domain objects, also used by hosts other than the menu manager.
add_library(obdomainregistry STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_domain_registry.cpp)
target_include_directories(obdomainregistry PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obdomainregistry PUBLIC obinclude obsystem)

# Media factories that create nothing.
add_library(obmediastub STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_media_stub.cpp)
target_link_libraries(obmediastub PUBLIC obinclude obsystem)

if(WIN32)
  # The Windows programs share the component table; their menu managers
  # draw with the system, not with DirectFB.
  add_library(obcomponenttable STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_component_table.cpp)
  target_include_directories(obcomponenttable PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(obcomponenttable PUBLIC obsettings obmediastub obinclude obsystem)
  return()
endif()

pkg_check_modules(OBMM_DIRECTFB REQUIRED IMPORTED_TARGET directfb)

add_library(obmenumanager STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ob_base_menu_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_component_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_image_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_plugin_host.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_plugin_platform_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_resources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_wallpaper.cpp
)
target_include_directories(obmenumanager PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The media factories come from obnavigator or, without the media
# components, from obmediastub: the program links one of them.
target_link_libraries(obmenumanager PUBLIC
    obinclude obconsole obdomainregistry oblanguage obui obgraphic obxml obsettings obsystem
    PkgConfig::OBMM_DIRECTFB Threads::Threads ${CMAKE_DL_LIBS})

# Media factories that open the media module beside the program on first use.
add_library(obmedialoader STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_media_loader.cpp)
target_link_libraries(obmedialoader PUBLIC obinclude obsystem ${CMAKE_DL_LIBS})
