add_subdirectory(tagdump)
