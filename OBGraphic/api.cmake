# The drawing interfaces alone (OBGraphic.h), for the code that draws
# through them on every system.
add_library(obgraphicapi INTERFACE)
target_include_directories(obgraphicapi INTERFACE ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obgraphicapi INTERFACE obsystem)
