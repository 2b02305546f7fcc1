# The value syntaxes of the theme file, which the layout readers of the Windows
# widgets share; they need no surface, so they build on their own.
add_library(obthemevalues STATIC ${CMAKE_CURRENT_LIST_DIR}/tavlet_theme_values.cpp)
target_include_directories(obthemevalues PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obthemevalues PUBLIC obinclude obsystem)
if(NOT WIN32)
  pkg_check_modules(THEME_DIRECTFB REQUIRED IMPORTED_TARGET directfb)
  target_link_libraries(obthemevalues PUBLIC PkgConfig::THEME_DIRECTFB)
endif()

# The widget theme: theme file, frames, highlights, titles and busy animations.
# One source for both systems: on DirectFB surfaces in tamboro, on the
# graphic universe's surfaces (and the later file edition) on Windows.
add_library(obtavlettheme STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_theme.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_theme_anime.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavlet_theme_draw.cpp
)
target_include_directories(obtavlettheme PUBLIC ${CMAKE_CURRENT_LIST_DIR})
if(WIN32)
  target_link_libraries(obtavlettheme PUBLIC obthemevalues obinclude obgraphicapi obxml obutil obsystem)
  # The earlier build: tamboro's operations and file keys on the same surfaces.
  tamboro_add_welkara(obtavlettheme)
else()
  target_link_libraries(obtavlettheme PUBLIC obthemevalues obinclude obgraphic obxml obsystem PkgConfig::THEME_DIRECTFB)
endif()
