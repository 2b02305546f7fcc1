# The menu-list message compiled from LumeraMenuList.proto for the lite
# runtime, which keeps no registry of schemas; the menu models (menus/) build
# on it and its objects go into nplumera.
find_package(Protobuf REQUIRED)

set(menu_proto ${CMAKE_CURRENT_LIST_DIR}/LumeraMenuList.proto)
set(menu_generated ${CMAKE_CURRENT_BINARY_DIR}/menus)
set(menu_descriptor_set ${menu_generated}/LumeraMenuList.desc)
add_custom_command(
  OUTPUT ${menu_generated}/LumeraMenuList.pb.cc ${menu_generated}/LumeraMenuList.pb.h
         ${menu_descriptor_set}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${menu_generated}
  COMMAND protobuf::protoc -I ${CMAKE_CURRENT_LIST_DIR} --cpp_out=${menu_generated}
          --descriptor_set_out=${menu_descriptor_set} ${menu_proto}
  DEPENDS ${menu_proto}
  COMMENT "protoc LumeraMenuList.proto")

add_library(lumera_menu_list OBJECT ${menu_generated}/LumeraMenuList.pb.cc)
target_include_directories(lumera_menu_list SYSTEM PUBLIC ${menu_generated})
target_link_libraries(lumera_menu_list PUBLIC protobuf::libprotobuf-lite)
set_target_properties(lumera_menu_list PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
