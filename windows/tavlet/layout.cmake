# The XML layout format of the widgets (value forms, kinds and their styles)
# and the labels of the message box's custom button set.
add_library(obtavletlayout STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tavlet_layout_format.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tavlet_messagebox_labels.cpp)
target_include_directories(obtavletlayout PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(obtavletlayout PUBLIC obthemevalues obutil obinclude obsystem)
if(NOT WIN32)
  target_compile_definitions(obtavletlayout PUBLIC OB_TAVLET_LATER_EDITION=1)
endif()
