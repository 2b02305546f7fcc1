# The clipboard program of the edit boxes, part of library obtavlet.
if(WIN32)
  target_sources(obtavlet PRIVATE ${CMAKE_SOURCE_DIR}/windows/XmbGuiManager/tavlet_clipboard_win.cpp)
else()
  target_sources(obtavlet PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tavlet_clipboard_posix.cpp)
endif()
