# The wall composer, its tiles and the threads that feed them.
pkg_check_modules(GALLERY_X11 REQUIRED IMPORTED_TARGET x11)

target_sources(gallery PRIVATE
  ${gallery_dir}/wall/GlWallComposer.cpp
  ${gallery_dir}/wall/GlWallComposerEvents.cpp
  ${gallery_dir}/wall/GlFullScreenView.cpp
  ${gallery_dir}/wall/GlWallRender.cpp
  ${gallery_dir}/wall/GltMediaItem.cpp)
target_link_libraries(gallery PUBLIC PkgConfig::GALLERY_X11)
