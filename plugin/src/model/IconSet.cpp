/*
 * Maps icon numbers to picture file names and keeps the registered icons in a map guarded by
 * m_lock. The name lookup uses a constant table alone and needs no set. Registration, lookup and
 * destruction each take the lock, while getIconMap does not. The set keeps ownership of the
 * pointers it hands out, so they last until another icon is put under the same number or the set
 * is destroyed.
 */
#include "model/IconSet.h"

#include <string>

#include "model/Icon.h"

namespace orbilan {
namespace gallery {

namespace {
// Numbers 0 to LOADING in order.
const char* const NAMES[] = {
    "scrollbar_middle", "scrollbar_up", "scrollbar_down", "scrollbar_background",
    "side_menu_submenu_arrow_select", "side_menu_submenu_arrow_normal",
    "side_menu_submenu_underline", "side_menu_double_arrow", "side_menu_top_title", "broken_image",
    "wall_back_board", "wall_media_shadow", "wall_media_shadow_hover", "wall_loading_light",
    "bottom_bar_background_center", "bottom_bar_background_side", "bottom_bar_scroll_left_default",
    "bottom_bar_scroll_right_default", "bottom_bar_scroll_left_hover",
    "bottom_bar_scroll_right_hover", "bottom_bar_scroll_left_click",
    "bottom_bar_scroll_right_click", "bottom_bar_row_plus_default", "bottom_bar_row_plus_hover",
    "bottom_bar_row_plus_click", "bottom_bar_row_minus_default", "bottom_bar_row_minus_hover",
    "bottom_bar_row_minus_click", "bottom_bar_slideshow_normal", "bottom_bar_slideshow_hover",
    "bottom_bar_slideshow_click", "loading_window_bg", "loading_window_close_click",
    "loading_window_close_default", "loading_window_close_hover", "loading_window_light_0",
    "loading_window_magnifier", "loading_window_bg_no_progress", "star", "star_empty",
    "shopping_go_to_store_default", "shopping_go_to_store_hover", "shopping_go_to_store_press",
    "content_link_normal", "content_link_hover", "content_link_press", "video_playback", "album",
    "enlarge_normal", "enlarge_click", "enlarge_hover", "reduce_normal", "reduce_click",
    "reduce_hover", "search_menu_arrow_hover", "search_menu_arrow_normal", "search_menu_title_bar",
    "search_menu_back_normal", "search_menu_back_hover", "search_menu_more",
    "slideshow_bottom_hide_normal", "slideshow_bottom_hide_hover", "slideshow_bottom_show_normal",
    "slideshow_bottom_show_hover", "slideshow_bottom_3dwall_normal",
    "slideshow_bottom_3dwall_hover", "slideshow_bottom_top_line", "slideshow_player_glow",
    "slideshow_player_previous_normal", "slideshow_player_previous_hover",
    "slideshow_player_pause_normal", "slideshow_player_pause_hover",
    "slideshow_player_play_normal", "slideshow_player_play_hover", "slideshow_player_next_normal",
    "slideshow_player_next_hover", "slideshow_player_zoom_bg", "slideshow_player_setting_normal",
    "slideshow_player_setting_hover", "slideshow_player_zoomin_normal",
    "slideshow_player_zoomin_hover", "slideshow_player_zoomout_normal",
    "slideshow_player_zoomout_hover", "slideshow_player_o_normal", "slideshow_player_o_hover",
    "slideshow_player_menu", "slideshow_player_mzoomin_normal", "slideshow_player_mzoomin_hover",
    "slideshow_player_mzoomout_normal", "slideshow_player_mzoomout_hover",
    "slideshow_player_mo_normal", "slideshow_player_mo_hover", "logo_with_name", "loading",
};
}  // namespace

std::string IconSet::pictureFile(ICON_NAME name) {
    // These numbers have no entry in NAMES, so they are handled before the table is used. File
    // names count from 1: number 94 gives "navigation_bar/1.png" and 174 gives
    // "navigation_bar/81.png".
    if (name >= NAVIGATION_BAR_FIRST && name <= NAVIGATION_BAR_LAST)
        return "navigation_bar/" + std::to_string(name - NAVIGATION_BAR_FIRST + 1) + ".png";
    // An int cast to the enum can be outside the named numbers, so -1 or 175 gives an empty string
    // instead of a read past the table.
    if (name < 0 || name > LOADING) return std::string();
    // The number is used directly as the index, so NAMES must keep the order of the enum and have
    // an entry for each number from 0 to LOADING.
    return std::string(NAMES[name]) + ".png";
}

IconSet::IconSet() = default;

IconSet::~IconSet() {
    std::lock_guard<std::mutex> lock(m_lock);
    // Needs the full Icon type from model/Icon.h, as the set's header only declares the class.
    // Entries holding null are harmless to delete.
    for (auto& entry : m_icons) delete entry.second;
    m_icons.clear();
}

void IconSet::put(ICON_NAME name, Icon* icon) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_icons.find(name);
    if (found != m_icons.end()) {
        // Putting the registered icon again must not delete it.
        if (found->second != icon) delete found->second;
        // A null icon is stored like any other: the old one is deleted and get then answers null,
        // as for a number never registered.
        found->second = icon;
    } else {
        m_icons[name] = icon;
    }
}

Icon* IconSet::get(ICON_NAME name) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Uses find and not the index operator, which would add a null entry for each unknown number
    // asked for.
    auto found = m_icons.find(name);
    return found != m_icons.end() ? found->second : nullptr;
}

// m_lock is not mutable, so this const method cannot take it; no put may run during the copy.
std::map<IconSet::ICON_NAME, Icon*> IconSet::getIconMap() const { return m_icons; }

}  // namespace gallery
}  // namespace orbilan
