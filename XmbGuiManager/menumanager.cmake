# Menu manager base: component environment, plug-in loader, resources,
# language tables and the wallpapers.

# The registry of domain objects, also used by hosts other than the menu manager.
add_library(obdomainregistry STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_domain_registry.cpp)
target_include_directories(obdomainregistry PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obdomainregistry PUBLIC obinclude obsystem)

# Media factories that create nothing.
add_library(obmediastub STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_media_stub.cpp)
target_link_libraries(obmediastub PUBLIC obinclude obsystem)

# The same sources on both systems; only the pictures, fonts and the
# loading of plug-in libraries are the system's own.
set(menumanager_sources
    ${CMAKE_CURRENT_LIST_DIR}/ob_base_menu_manager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_component_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_image_table.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_plugin_host.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_resources.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_wallpaper.cpp
)

if(WIN32)
  # Pictures and fonts are the graphic universe's surfaces and fonts.
  set(windows_menumanager ${CMAKE_SOURCE_DIR}/windows/XmbGuiManager)
  add_library(obmenumanager STATIC ${menumanager_sources}
      ${windows_menumanager}/ob_menu_pictures_gdi.cpp
      ${windows_menumanager}/ob_plugin_platform_win.cpp)
  target_include_directories(obmenumanager PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(obmenumanager PUBLIC
      obinclude obconsole obdomainregistry oblanguage obui obgraphicapi obgdigraphic obxml obsettings obwinplatform
      obsystem Threads::Threads)
  return()
endif()

pkg_check_modules(OBMM_DIRECTFB REQUIRED IMPORTED_TARGET directfb)

add_library(obmenumanager STATIC ${menumanager_sources}
    ${CMAKE_CURRENT_LIST_DIR}/ob_menu_pictures_dfb.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ob_plugin_platform_posix.cpp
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
