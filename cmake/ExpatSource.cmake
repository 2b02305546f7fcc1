# expat built from source as a static library (target obexpat), for builds
# where the system has none: the Windows cross-build. The sources are fetched
# once into the build folder by scripts/fetch-expat.sh.
set(OB_EXPAT_DIR ${CMAKE_BINARY_DIR}/_deps/expat)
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
target_include_directories(obexpat SYSTEM PUBLIC ${OB_EXPAT_DIR}/lib)
target_compile_definitions(obexpat PUBLIC XML_STATIC PRIVATE XML_DTD XML_NS XML_CONTEXT_BYTES=1024 HAVE_MEMMOVE)
# Third-party code: its own warnings are not ours to fix.
target_compile_options(obexpat PRIVATE -w)
set(OB_EXPAT_VERSION 2.2.1)
