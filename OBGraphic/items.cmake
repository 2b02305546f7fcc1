# Animated graphic items: eased and linear image items and the bouncing sprite.
add_library(obgraphicitems STATIC
    ${CMAKE_CURRENT_LIST_DIR}/ob_graphic_items.cpp
)
target_include_directories(obgraphicitems PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obgraphicitems PUBLIC obgraphic)
