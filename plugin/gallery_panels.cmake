# The panel base, the scrollbar arithmetic and the information pages.
target_sources(gallery PRIVATE
  ${gallery_dir}/panels/ScrollbarFramework.cpp)
