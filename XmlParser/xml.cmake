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
  ${CMAKE_CURRENT_LIST_DIR}/ob_shared_path.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_element.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_include.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_parser_impl.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_reader.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ob_xml_writer.cpp)
target_include_directories(obxml PUBLIC ${CMAKE_CURRENT_LIST_DIR})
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
