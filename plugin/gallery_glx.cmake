# The GLX context: the gallery's window, its X events and lent pixmaps.
pkg_check_modules(GALLERY_XEXT REQUIRED IMPORTED_TARGET xext)

target_sources(gallery PRIVATE
  ${gallery_dir}/glx/GlxContext.cpp
  ${gallery_dir}/glx/OffscreenFrame.cpp)
target_link_libraries(gallery PUBLIC PkgConfig::GALLERY_XEXT)
