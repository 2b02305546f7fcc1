# The overlay manager of the panels over the wall.
target_sources(gallery PRIVATE
  ${gallery_dir}/gui/PanelFactory.cpp
  ${gallery_dir}/gui/UserGui.cpp)
