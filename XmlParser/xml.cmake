# XML trees, the expat reader and the writer.
if(WIN32)
  include(${PROJECT_SOURCE_DIR}/cmake/ExpatSource.cmake)
  set(ob_expat obexpat)
else()
  pkg_check_modules(EXPAT REQUIRED IMPORTED_TARGET expat)
  set(ob_expat PkgConfig::EXPAT)
endif()

add_library(obxml STATIC
  ${CMAKE_CURRENT_LIST_DIR}/ob_tree_item.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_tree_memory.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_element.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_include.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_parser_impl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_writer.cpp)
# The element's tree item and interface side, with or without base paths
# (ob_xml_element_edition.h), is the build's half: posix/ here, or
# windows/XmlParser/.
if(WIN32)
  set(ob_xml_half ${PROJECT_SOURCE_DIR}/windows/XmlParser)
else()
  set(ob_xml_half ${CMAKE_CURRENT_LIST_DIR}/posix)
endif()
target_include_directories(obxml PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${ob_xml_half})
target_link_libraries(obxml PUBLIC obinclude obsystem ${ob_expat})
# Opening a file by its UTF-8 name: here, or in windows/ for the Windows
# programs (obwinbase).
if(WIN32)
  target_link_libraries(obxml PUBLIC obwinbase)
else()
  target_sources(obxml PRIVATE ${CMAKE_CURRENT_LIST_DIR}/ob_xml_file_posix.cpp)
endif()
if(WIN32)
  tamboro_add_welkara(obxml)
endif()
# Base paths and the Include elements of files read by name; the earlier
# Windows build's edition, made above, has neither (its ReadXmlFile is
# windows/XmlParser's).
target_sources(obxml PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/ob_shared_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_element_paths.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_reader_includes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_include_file.cpp)
