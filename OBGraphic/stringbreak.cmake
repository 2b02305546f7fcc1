# Line breaking over a font that only measures widths; no DirectFB, so also
# built natively for the tests and the fuzzer.
add_library(obstringbreak STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_string_break.cpp)
target_include_directories(obstringbreak PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The build's rule for words longer than the line: posix/ here, or windows/OBGraphic/.
if(WIN32)
  target_include_directories(obstringbreak PRIVATE ${PROJECT_SOURCE_DIR}/windows/OBGraphic)
else()
  target_include_directories(obstringbreak PRIVATE ${CMAKE_CURRENT_LIST_DIR}/posix)
endif()
target_link_libraries(obstringbreak PUBLIC obutil)
if(WIN32)
  tamboro_add_welkara(obstringbreak)
endif()
