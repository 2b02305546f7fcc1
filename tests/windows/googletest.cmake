# GoogleTest built from Debian's source for the Windows test programs, and
# the wine run that they share: one prefix and one wineserver per test run.
set(OB_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
add_subdirectory(${OB_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/_deps/googletest EXCLUDE_FROM_ALL)
foreach(lib gtest gtest_main gmock gmock_main)
  target_compile_options(${lib} PRIVATE -w)
  if(NOT TARGET GTest::${lib})
    add_library(GTest::${lib} ALIAS ${lib})
  endif()
endforeach()

# The launcher of the toolchain, which knows the width of its prefixes.
set(ob_wine_run ${CMAKE_CROSSCOMPILING_EMULATOR})
add_test(NAME wine_start COMMAND ${ob_wine_run} start ${CMAKE_BINARY_DIR}/)
add_test(NAME wine_stop COMMAND ${ob_wine_run} stop ${CMAKE_BINARY_DIR}/)
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
