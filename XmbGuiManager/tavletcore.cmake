# The widget factory with the framework's entry points, the desktop and the
# modal message box (library obtavletcore), in both editions.
if(WIN32)
  add_library(obtavletcore STATIC
      ${CMAKE_CURRENT_LIST_DIR}/tavletcore_factory.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tavletcore_desktop.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tavletcore_messagebox.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tavletcore_create_callback.cpp
      ${CMAKE_CURRENT_LIST_DIR}/tavletcore_download_win.cpp
  )
  target_include_directories(obtavletcore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(obtavletcore PUBLIC obtavlet obtavletscript obtavletlayout obtavletconsole obinclude obgraphicapi obui obxml
      obsystem obwinplatform Threads::Threads)
  return()
endif()

pkg_check_modules(TAVLETCORE_DIRECTFB REQUIRED IMPORTED_TARGET directfb)

add_library(obtavletcore STATIC
    ${CMAKE_CURRENT_LIST_DIR}/tavletcore_factory.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavletcore_desktop.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tavletcore_messagebox.cpp
)
target_include_directories(obtavletcore PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obtavletcore PUBLIC obtavlet obinclude obgraphic obui obxml obsystem
    PkgConfig::TAVLETCORE_DIRECTFB Threads::Threads)
