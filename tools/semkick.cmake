add_subdirectory(semkick)
