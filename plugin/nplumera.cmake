# nplumera.so, the browser plug-in, and nplumera_host, the same host code as
# a static library for the tests. The host code itself, nplumera_objs, is
# built in host/.
add_library(nplumera_host STATIC $<TARGET_OBJECTS:nplumera_objs> $<TARGET_OBJECTS:lumera_menus>
  $<TARGET_OBJECTS:lumera_menu_list>)
target_link_libraries(nplumera_host PUBLIC nplumera_objs lumera_menus)

add_library(nplumera SHARED $<TARGET_OBJECTS:nplumera_objs> $<TARGET_OBJECTS:lumera_menus>
  $<TARGET_OBJECTS:lumera_menu_list>)
target_link_libraries(nplumera PRIVATE gallery npapi protobuf::libprotobuf-lite X11::X11 Threads::Threads
  ${CMAKE_DL_LIBS})
set_target_properties(nplumera PROPERTIES PREFIX "" OUTPUT_NAME nplumera)
# Built with a sanitizer, the library finds its runtime in the program that
# loads it.
if(NOT TAMBORO_SANITIZE AND NOT CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  target_link_options(nplumera PRIVATE -Wl,--no-undefined)
endif()

# Where browsers look for plug-ins: lib/mozilla/plugins under the prefix,
# the pictures beside the library as it finds them at run time.
install(TARGETS nplumera LIBRARY DESTINATION lib/mozilla/plugins COMPONENT plugins)
install(DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/picture DESTINATION lib/mozilla/plugins
  COMPONENT plugins)
