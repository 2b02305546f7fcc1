add_subdirectory(voltrim)
