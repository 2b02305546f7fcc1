# The gallery engine (plugin/src/): a static, position-independent library
# that nplumera links.
pkg_check_modules(GALLERY_GDKPIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)

set(gallery_dir ${CMAKE_CURRENT_LIST_DIR}/src)
add_library(gallery STATIC
  ${gallery_dir}/folder/DirectoryEntries.cpp
  ${gallery_dir}/folder/FileDirectoryMediaSource.cpp
  ${gallery_dir}/model/ArrayObject.cpp
  ${gallery_dir}/model/Color.cpp
  ${gallery_dir}/model/Credit.cpp
  ${gallery_dir}/model/GalleryException.cpp
  ${gallery_dir}/model/GalleryUtils.cpp
  ${gallery_dir}/model/HyperLink.cpp
  ${gallery_dir}/model/IconSet.cpp
  ${gallery_dir}/model/InformationObject.cpp
  ${gallery_dir}/model/LabelItem.cpp
  ${gallery_dir}/model/MediaInformation.cpp
  ${gallery_dir}/model/MediaSourceEvent.cpp
  ${gallery_dir}/model/MenuTreeNode.cpp
  ${gallery_dir}/model/UUID.cpp)
set_target_properties(gallery PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(gallery PUBLIC ${gallery_dir})
target_link_libraries(gallery PUBLIC PkgConfig::GALLERY_GDKPIXBUF Threads::Threads)
