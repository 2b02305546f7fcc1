#include "PictureFolder.h"

#include "model/IconSet.h"

using orbilan::gallery::IconSet;

namespace gallery_test {

namespace {

const char* const NAMED[IconSet::NAVIGATION_BAR_FIRST] = {
    "scrollbar_middle", "scrollbar_up", "scrollbar_down", "scrollbar_background",
    "side_menu_submenu_arrow_select", "side_menu_submenu_arrow_normal", "side_menu_submenu_underline",
    "side_menu_double_arrow", "side_menu_top_title", "broken_image", "wall_back_board", "wall_media_shadow",
    "wall_media_shadow_hover", "wall_loading_light", "bottom_bar_background_center",
    "bottom_bar_background_side", "bottom_bar_scroll_left_default", "bottom_bar_scroll_right_default",
    "bottom_bar_scroll_left_hover", "bottom_bar_scroll_right_hover", "bottom_bar_scroll_left_click",
    "bottom_bar_scroll_right_click", "bottom_bar_row_plus_default", "bottom_bar_row_plus_hover",
    "bottom_bar_row_plus_click", "bottom_bar_row_minus_default", "bottom_bar_row_minus_hover",
    "bottom_bar_row_minus_click", "bottom_bar_slideshow_normal", "bottom_bar_slideshow_hover",
    "bottom_bar_slideshow_click", "loading_window_bg", "loading_window_close_click",
    "loading_window_close_default", "loading_window_close_hover", "loading_window_light_0",
    "loading_window_magnifier", "loading_window_bg_no_progress", "star", "star_empty",
    "shopping_go_to_store_default", "shopping_go_to_store_hover", "shopping_go_to_store_press",
    "content_link_normal", "content_link_hover", "content_link_press", "video_playback", "album",
    "enlarge_normal", "enlarge_click", "enlarge_hover", "reduce_normal", "reduce_click", "reduce_hover",
    "search_menu_arrow_hover", "search_menu_arrow_normal", "search_menu_title_bar", "search_menu_back_normal",
    "search_menu_back_hover", "search_menu_more", "slideshow_bottom_hide_normal",
    "slideshow_bottom_hide_hover", "slideshow_bottom_show_normal", "slideshow_bottom_show_hover",
    "slideshow_bottom_3dwall_normal", "slideshow_bottom_3dwall_hover", "slideshow_bottom_top_line",
    "slideshow_player_glow", "slideshow_player_previous_normal", "slideshow_player_previous_hover",
    "slideshow_player_pause_normal", "slideshow_player_pause_hover", "slideshow_player_play_normal",
    "slideshow_player_play_hover", "slideshow_player_next_normal", "slideshow_player_next_hover",
    "slideshow_player_zoom_bg", "slideshow_player_setting_normal", "slideshow_player_setting_hover",
    "slideshow_player_zoomin_normal", "slideshow_player_zoomin_hover", "slideshow_player_zoomout_normal",
    "slideshow_player_zoomout_hover", "slideshow_player_o_normal", "slideshow_player_o_hover",
    "slideshow_player_menu", "slideshow_player_mzoomin_normal", "slideshow_player_mzoomin_hover",
    "slideshow_player_mzoomout_normal", "slideshow_player_mzoomout_hover", "slideshow_player_mo_normal",
    "slideshow_player_mo_hover", "logo_with_name", "loading",
};

}  // namespace

std::string pictureFileName(int number) {
    if (number < 0 || number > IconSet::NAVIGATION_BAR_LAST) return "";
    if (number < IconSet::NAVIGATION_BAR_FIRST) return std::string(NAMED[number]) + ".png";
    return "navigation_bar/" + std::to_string(number - IconSet::NAVIGATION_BAR_FIRST + 1) + ".png";
}

void servePictureFolder(FakeResourceSource& source, IconSet& icons, unsigned int firstId) {
    fillIconSet(icons, firstId);
    for (int n = 0; n <= IconSet::NAVIGATION_BAR_LAST; ++n) source.setFile(firstId + n, pictureFileName(n));
}

}  // namespace gallery_test
