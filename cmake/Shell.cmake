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

add_library(obtamboroserver STATIC ${shell_top}/tamboro_server.cpp)
target_include_directories(obtamboroserver PUBLIC ${shell_top})
target_link_libraries(obtamboroserver PUBLIC obshellbox obui obxml obinclude obsystem Threads::Threads)

if(TARGET obnavigator)
  set(shell_media obnavigator)
else()
  set(shell_media obmediastub)
endif()

# The component environment of the screen calls the media factories.
target_link_libraries(obrecovery PUBLIC ${shell_media})

# The x11 system's display is checked before DirectFB starts.
find_package(X11 REQUIRED)
add_executable(tamboro ${shell_top}/main.cpp ${shell_top}/main_display.cpp)
target_link_libraries(tamboro PRIVATE obrecovery obtamboroserver obshellopts obdfbinput X11::X11 ${CMAKE_DL_LIBS})
