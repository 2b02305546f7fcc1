add_subdirectory(cmdrelay)
