# The clipboard program of the edit boxes, part of library obtavlet.
target_sources(obtavlet PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tavlet_clipboard_posix.cpp)
