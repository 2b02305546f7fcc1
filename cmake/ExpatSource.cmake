# expat built from source as a static library (target obexpat), for builds
# where the system has none: the Windows cross-builds. Debian's source package
# is fetched by scripts/fetch-expat.sh into OB_EXPAT_DIR; the folder is only
# read by the build, so the 64-bit and 32-bit builds can share one fetch
# (-DOB_EXPAT_DIR=<the other build>/_deps/expat).
set(OB_EXPAT_DIR ${CMAKE_BINARY_DIR}/_deps/expat CACHE PATH "expat's fetched sources")
if(NOT EXISTS ${OB_EXPAT_DIR}/.checked)
  execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/fetch-expat.sh ${OB_EXPAT_DIR}
    RESULT_VARIABLE fetched)
  if(NOT fetched EQUAL 0)
    message(FATAL_ERROR "expat sources could not be fetched")
  endif()
endif()

add_library(obexpat STATIC
  ${OB_EXPAT_DIR}/lib/xmlparse.c
  ${OB_EXPAT_DIR}/lib/xmlrole.c
  ${OB_EXPAT_DIR}/lib/xmltok.c)
# The build settings expat's own build would write, kept in this build's
# folder so that a shared source folder stays untouched; the Windows targets
# take their entropy from rand_s, which the sources choose by themselves.
set(ob_expat_config ${CMAKE_BINARY_DIR}/_deps/expat-config)
file(WRITE ${ob_expat_config}/expat_config.h
  "#define BYTEORDER 1234\n#define XML_DTD 1\n#define XML_NS 1\n#define XML_CONTEXT_BYTES 1024\n")
target_include_directories(obexpat SYSTEM PUBLIC ${OB_EXPAT_DIR}/lib PRIVATE ${ob_expat_config})
target_compile_definitions(obexpat PUBLIC XML_STATIC)
# Third-party code: its own warnings are not ours to fix.
target_compile_options(obexpat PRIVATE -w)
