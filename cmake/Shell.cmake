# The tamboro program: option parser, command server, the helpers of its
# boxes and scripts, and the program itself.
set(shell_top ${CMAKE_CURRENT_SOURCE_DIR})

add_library(obshellopts STATIC ${shell_top}/main_options.cpp)
target_include_directories(obshellopts PUBLIC ${shell_top})
target_link_libraries(obshellopts PUBLIC obsystem)

# Message boxes that another thread can end, and stoppable shell commands.
add_library(obshellbox STATIC ${shell_top}/main_box.cpp ${shell_top}/main_command.cpp)
target_include_directories(obshellbox PUBLIC ${shell_top})
target_link_libraries(obshellbox PUBLIC obtavletcore obui obinclude obsystem Threads::Threads)

add_library(obtamboroserver STATIC ${shell_top}/tamboro_server.cpp ${shell_top}/tamboro_server_posix.cpp)
target_include_directories(obtamboroserver PUBLIC ${shell_top})
target_link_libraries(obtamboroserver PUBLIC obshellbox obui obxml obinclude obsystem Threads::Threads)

# The component environment of the screen calls the media factories. The
# program opens them as a module beside itself when it first creates a media
# component, so a start that plays nothing loads no codec library.
if(TARGET obnavigator)
  add_library(obmediamodule MODULE ${CMAKE_SOURCE_DIR}/Navigator/media_module.cpp)
  set_target_properties(obmediamodule PROPERTIES OUTPUT_NAME obmedia PREFIX lib
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # Only the entry point is exported; the module's copies of our code stay its own.
  target_link_options(obmediamodule PRIVATE -Wl,--exclude-libs,ALL)
  target_link_libraries(obmediamodule PRIVATE obnavigator obmediaio)
  set(shell_media obmedialoader)
else()
  set(shell_media obmediastub)
endif()
target_link_libraries(obrecovery PUBLIC ${shell_media})

# The system, the x11 system's display and the framebuffer are checked
# before DirectFB starts.
find_package(X11 REQUIRED)
pkg_get_variable(TAMBORO_DIRECTFB_MODULEDIR directfb-internal moduledir)
if(NOT TAMBORO_DIRECTFB_MODULEDIR)
  message(FATAL_ERROR "DirectFB's module folder is not known (pkg-config directfb-internal)")
endif()
add_executable(tamboro ${shell_top}/main.cpp ${shell_top}/main_display.cpp ${shell_top}/main_network.cpp)
target_compile_definitions(tamboro PRIVATE TAMBORO_DIRECTFB_MODULEDIR="${TAMBORO_DIRECTFB_MODULEDIR}")
target_link_libraries(tamboro PRIVATE obrecovery obtamboroserver obshellopts obdfbinput X11::X11 ${CMAKE_DL_LIBS})
if(TARGET obmediamodule)
  add_dependencies(tamboro obmediamodule)
endif()

# Installed as a package lays it out: the program in bin/, the media module
# in lib/tamboro/ (where the program looks from its own folder), and the
# sample working folder in share/tamboro/ to copy and start it in.
install(TARGETS tamboro RUNTIME DESTINATION bin COMPONENT shell)
if(TARGET obmediamodule)
  install(TARGETS obmediamodule LIBRARY DESTINATION lib/tamboro COMPONENT shell)
endif()
install(DIRECTORY ${CMAKE_SOURCE_DIR}/sample/Config ${CMAKE_SOURCE_DIR}/sample/Language
                  ${CMAKE_SOURCE_DIR}/sample/Scripts ${CMAKE_SOURCE_DIR}/sample/Tarnwick
                  ${CMAKE_SOURCE_DIR}/sample/solvane
        DESTINATION share/tamboro COMPONENT shell USE_SOURCE_PERMISSIONS)
