# nplumera.so, the browser plug-in, and nplumera_host, the same host code as
# a static library for the tests.
find_package(X11 REQUIRED)

add_library(nplumera_objs OBJECT
  host/file_href.cpp
  host/flash_npn.cpp
  host/flash_npp.cpp
  host/flash_player_singleton.cpp
  host/global_nso.cpp
  host/global_resource_provider.cpp
  host/hosted_player_name.cpp
  host/lumera_icon_table.cpp
  host/lumera_js_gallery_methods.cpp
  host/lumera_js_object.cpp
  host/lumera_msg_hub.cpp
  host/lumera_ogl.cpp
  host/lumera_ogl_commands.cpp
  host/lumera_ogl_start.cpp
  host/lumera_page_commands.cpp
  host/lumera_page_data.cpp
  host/lumera_page_events.cpp
  host/lumera_page_methods.cpp
  host/lumera_page_window.cpp
  host/lumera_pi.cpp
  host/lumera_pi_streams.cpp
  host/lumera_scene_styles.cpp
  host/lumera_stream_operator.cpp
  host/lumera_utils.cpp
  host/lumera_web_data.cpp
  host/lumera_web_image_source.cpp
  host/lumera_windowless.cpp
  host/np_js_object.cpp
  host/npn_browser.cpp
  host/npp_module.cpp
  host/npp_plugin.cpp
  host/searching_text_layout.cpp)
target_include_directories(nplumera_objs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/host)
target_link_libraries(nplumera_objs PUBLIC gallery npapi lumera_menus X11::X11 Threads::Threads
  ${CMAKE_DL_LIBS})
# Only the entry points, the class record and the counters leave the library.
set_target_properties(nplumera_objs PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

add_library(nplumera_host STATIC $<TARGET_OBJECTS:nplumera_objs> $<TARGET_OBJECTS:lumera_menus>)
target_link_libraries(nplumera_host PUBLIC nplumera_objs lumera_menus)

add_library(nplumera SHARED $<TARGET_OBJECTS:nplumera_objs> $<TARGET_OBJECTS:lumera_menus>)
target_link_libraries(nplumera PRIVATE gallery npapi protobuf::libprotobuf-lite X11::X11 Threads::Threads
  ${CMAKE_DL_LIBS})
set_target_properties(nplumera PROPERTIES PREFIX "" OUTPUT_NAME nplumera)
if(NOT TAMBORO_SANITIZE)
  target_link_options(nplumera PRIVATE -Wl,--no-undefined)
endif()

# Where browsers look for plug-ins: lib/mozilla/plugins under the prefix,
# the pictures beside the library as it finds them at run time.
install(TARGETS nplumera LIBRARY DESTINATION lib/mozilla/plugins COMPONENT plugins)
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/picture DESTINATION lib/mozilla/plugins
  COMPONENT plugins)
