add_subdirectory(glowdial)
