# The tag rules of the music items: where a cover comes from, which tags give
# title, album, artist, genre, year and length, and the ID3 genre names.
add_library(obmusictags STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_music_tags.cpp)
target_include_directories(obmusictags PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obmusictags PUBLIC obaudioutil obid3 obwavinfo obasfinfo obutil obsystem)
