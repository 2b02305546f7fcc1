# The panel base, the scrollbar arithmetic and the information pages.
target_sources(gallery PRIVATE
  ${gallery_dir}/panels/PangoCairoPanel.cpp
  ${gallery_dir}/panels/PanelProtocol.cpp
  ${gallery_dir}/panels/ScrollbarFramework.cpp)
