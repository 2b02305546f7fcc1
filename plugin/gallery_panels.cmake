# The panel base, the scrollbar arithmetic, the menu panels and the information pages.
target_sources(gallery PRIVATE
  ${gallery_dir}/pages/AnimationPage.cpp
  ${gallery_dir}/pages/ArticlePage.cpp
  ${gallery_dir}/pages/HyperTextRender.cpp
  ${gallery_dir}/pages/PageFrame.cpp
  ${gallery_dir}/pages/PageTexts.cpp
  ${gallery_dir}/pages/PhotoPage.cpp
  ${gallery_dir}/pages/ShoppingPage.cpp
  ${gallery_dir}/panels/BottomBar.cpp
  ${gallery_dir}/panels/MenuPainting.cpp
  ${gallery_dir}/panels/MenuPanel.cpp
  ${gallery_dir}/panels/MenuPointer.cpp
  ${gallery_dir}/panels/PanelProtocol.cpp
  ${gallery_dir}/panels/PangoCairoPanel.cpp
  ${gallery_dir}/panels/ScrollbarFramework.cpp
  ${gallery_dir}/panels/SearchMenu.cpp
  ${gallery_dir}/panels/SideMenu.cpp
  ${gallery_dir}/panels/SlideShowBottomBar.cpp
  ${gallery_dir}/panels/SlideShowPlayer.cpp
  ${gallery_dir}/panels/WaitDialog.cpp)
