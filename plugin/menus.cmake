# The gallery's menu models (menus/): the menu-list message compiled from
# LumeraMenuList.proto, the side-menu and search-menu models and their
# built-in content. Their objects go into nplumera; the message is compiled
# for the lite runtime, which keeps no registry of schemas.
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

add_library(lumera_menus OBJECT
  ${menu_generated}/LumeraMenuList.pb.cc
  menus/item_node_op.cpp
  menus/lumera_menu_list_layout.cpp
  menus/menu_catalogue.cpp
  menus/menu_icon_requests.cpp
  menus/search_menu_layout.cpp
  menus/searching_text_layout.cpp)
target_include_directories(lumera_menus PUBLIC ${CMAKE_CURRENT_LIST_DIR}/menus
  ${CMAKE_CURRENT_LIST_DIR}/host)
target_include_directories(lumera_menus SYSTEM PUBLIC ${menu_generated})
target_link_libraries(lumera_menus PUBLIC gallery npapi protobuf::libprotobuf-lite Threads::Threads)
# The schema test reads the compiled schema from the descriptor set.
set_target_properties(lumera_menus PROPERTIES
  CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
  MENU_DESCRIPTOR_SET ${menu_descriptor_set})
