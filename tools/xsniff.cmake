add_subdirectory(xsniff)
