# The plug-in's picture folder (picture/ beside nplumera.so), drawn into the
# build tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(gallery_picture_dir ${CMAKE_CURRENT_BINARY_DIR}/picture)
set(gallery_picture_script ${PROJECT_SOURCE_DIR}/scripts/make-gallery-pictures.py)
add_custom_command(OUTPUT ${gallery_picture_dir}/loading.png
  COMMAND Python3::Interpreter ${gallery_picture_script} ${gallery_picture_dir}
  DEPENDS ${gallery_picture_script} ${PROJECT_SOURCE_DIR}/scripts/make-theme-images.py
  COMMENT "Drawing the gallery's pictures")
add_custom_target(gallery_pictures ALL DEPENDS ${gallery_picture_dir}/loading.png)
