# The clipboard program of the edit boxes and, in the Windows programs, the
# view kind; part of library obtavlet.
if(WIN32)
  target_sources(obtavlet PRIVATE
      ${CMAKE_SOURCE_DIR}/windows/XmbGuiManager/tavlet_clipboard_win.cpp
      ${CMAKE_SOURCE_DIR}/windows/tavlet/tavlet_view.cpp
      ${CMAKE_SOURCE_DIR}/windows/tavlet/tavlet_view_follow.cpp)
  target_include_directories(obtavlet PUBLIC ${CMAKE_SOURCE_DIR}/windows/tavlet)
else()
  target_sources(obtavlet PRIVATE ${CMAKE_CURRENT_LIST_DIR}/tavlet_clipboard_posix.cpp)
endif()
