# The language tables: main and named string and font tables.
add_library(oblanguage STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_language_tables.cpp)
target_include_directories(oblanguage PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(oblanguage PUBLIC obxml obsystem)
