# XML trees, the expat reader and the writer.
pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)

add_library(obxml STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ob_tree_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_element.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_writer.cpp)
target_include_directories(obxml PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obxml PUBLIC obinclude obsystem PkgConfig::EXPAT)
