# Helpers shared by the folders' build files.

# tamboro_add_gtest(NAME SOURCES src... [LIBS lib...] [LABELS label...] [ENV VAR=value...]
#                   [TEST_PREFIX prefix] [WORKING_DIRECTORY dir])
# Builds one GoogleTest program and registers its tests with CTest; with
# TEST_PREFIX the CTest names start with it (for ctest -R). The tests run in
# the folder of the calling CMakeLists unless WORKING_DIRECTORY names another
# (a subfolder's tests that read their area's files).
function(tamboro_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT;TEST_PREFIX;WORKING_DIRECTORY" "SOURCES;LIBS;LABELS;ENV;RESOURCE_LOCK" ${ARGN})
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  set(props TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  if(T_ENV)
    # Run discovery and the tests through env(1): a list of several variables
    # would not survive being passed on as one test property.
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "env;${T_ENV}")
  endif()
  if(T_RESOURCE_LOCK)
    list(APPEND props RESOURCE_LOCK "${T_RESOURCE_LOCK}")
  endif()
  if(CMAKE_CROSSCOMPILING)
    # Under wine each program is one test: starting wine per case would
    # cost more than the cases. The programs run through the wine launcher,
    # after the environment is set.
    set(emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
    if(T_ENV)
      set(emulator env ${T_ENV} ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR "${emulator}")
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    set_tests_properties(${name} PROPERTIES ${props} FIXTURES_REQUIRED wine)
    return()
  endif()
  gtest_discover_tests(${name}
    TEST_PREFIX "${T_TEST_PREFIX}"
    WORKING_DIRECTORY ${T_WORKING_DIRECTORY}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# tamboro_add_fuzzer(NAME SOURCES src... [LIBS lib...] [RUNS n] [CORPUS dir] [ARGS libFuzzer-option...]
#                   [WRAP command...])
# WRAP runs the target through a command (a private Xvfb, say).
# Builds a libFuzzer target when TAMBORO_FUZZ is on and registers a short run.
function(tamboro_add_fuzzer name)
  cmake_parse_arguments(F "" "RUNS;CORPUS" "SOURCES;LIBS;ARGS;WRAP" ${ARGN})
  if(NOT TAMBORO_FUZZ)
    return()
  endif()
  if(NOT F_RUNS)
    set(F_RUNS 20000)
  endif()
  add_executable(${name} ${F_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  set(args -runs=${F_RUNS} -seed=1 -max_len=8192 ${F_ARGS})
  if(F_CORPUS)
    # Work on a copy so the committed seeds stay untouched.
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}-corpus)
    add_test(NAME ${name}
      COMMAND sh -c "rm -rf '${work}' && mkdir -p '${work}' && cp -r '${F_CORPUS}'/. '${work}'/ && exec \"$0\" \"$@\" '${work}'"
              ${F_WRAP} $<TARGET_FILE:${name}> ${args})
  else()
    add_test(NAME ${name} COMMAND ${F_WRAP} $<TARGET_FILE:${name}> ${args})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 300 LABELS fuzz)
endfunction()

# tamboro_welkara_editions(VAR LIBRARY...)
# VAR: the libraries with each replaced by its _welkara edition where one exists.
function(tamboro_welkara_editions var)
  set(editions)
  foreach(library ${ARGN})
    if(TARGET ${library}_welkara)
      list(APPEND editions ${library}_welkara)
    else()
      list(APPEND editions ${library})
    endif()
  endforeach()
  set(${var} ${editions} PARENT_SCOPE)
endfunction()

# tamboro_add_welkara(TARGET)
# The earlier Windows build's edition of a static library, TARGET_welkara:
# the sources listed so far compiled with WELKARA (fixed install folders),
# over the _welkara editions of its libraries where they exist. Sources only
# the later builds have are listed after the call. Programs that link it are
# compiled with WELKARA too.
function(tamboro_add_welkara target)
  get_target_property(listed ${target} SOURCES)
  # Sources listed in the library's own folder are relative to it.
  get_target_property(folder ${target} SOURCE_DIR)
  set(sources)
  foreach(source ${listed})
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${folder})
    list(APPEND sources ${source})
  endforeach()
  get_target_property(includes ${target} INCLUDE_DIRECTORIES)
  get_target_property(libraries ${target} LINK_LIBRARIES)
  tamboro_welkara_editions(editions ${libraries})
  add_library(${target}_welkara STATIC ${sources})
  target_include_directories(${target}_welkara PUBLIC ${includes})
  target_link_libraries(${target}_welkara PUBLIC ${editions})
  target_compile_definitions(${target}_welkara PUBLIC WELKARA)
endfunction()
