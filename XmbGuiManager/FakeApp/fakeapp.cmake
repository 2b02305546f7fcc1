# The placeholder application: a zoom picture, the input focus and a shell
# command run on a thread of its own.
add_library(obfakeapp STATIC ${CMAKE_CURRENT_LIST_DIR}/ob_fake_app.cpp)
target_include_directories(obfakeapp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obfakeapp PUBLIC obinclude obgraphicitems obgraphic obui obsystem Threads::Threads)
