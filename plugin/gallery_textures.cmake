# Textures, icons and the text surface of the gallery's pages and panels.
pkg_check_modules(GALLERY_GL REQUIRED IMPORTED_TARGET gl glu)
pkg_check_modules(GALLERY_TEXT REQUIRED IMPORTED_TARGET cairo pango pangocairo fontconfig)

target_sources(gallery PRIVATE
  ${gallery_dir}/icons/GltIconManager.cpp
  ${gallery_dir}/text/GltPangoCairoRender.cpp
  ${gallery_dir}/texture/ILTexImageGenerator.cpp)
target_link_libraries(gallery PUBLIC PkgConfig::GALLERY_GL PkgConfig::GALLERY_TEXT)
