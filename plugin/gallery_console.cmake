# The console the host drives the gallery through, and its render thread.
target_sources(gallery PRIVATE
  ${gallery_dir}/console/FramePacer.cpp
  ${gallery_dir}/console/GalleryConsole.cpp)
