// The gallery's icons by number. The host fills the set before the render
// thread starts; the panels and the wall look icons up by number.
#pragma once

#include <map>
#include <mutex>
#include <string>

namespace orbilan {
namespace gallery {

class Icon;

class IconSet {
public:
    // Each number names one picture of the plug-in's "picture" folder, by
    // the same name in lower case.
    enum ICON_NAME : int {
        SCROLLBAR_MIDDLE = 0,
        SCROLLBAR_UP = 1,
        SCROLLBAR_DOWN = 2,
        SCROLLBAR_BACKGROUND = 3,
        SIDE_MENU_SUBMENU_ARROW_SELECT = 4,
        SIDE_MENU_SUBMENU_ARROW_NORMAL = 5,
        SIDE_MENU_SUBMENU_UNDERLINE = 6,
        SIDE_MENU_DOUBLE_ARROW = 7,
        SIDE_MENU_TOP_TITLE = 8,
        BROKEN_IMAGE = 9,
        WALL_BACK_BOARD = 10,
        WALL_MEDIA_SHADOW = 11,
        WALL_MEDIA_SHADOW_HOVER = 12,
        WALL_LOADING_LIGHT = 13,
        BOTTOM_BAR_BACKGROUND_CENTER = 14,
        BOTTOM_BAR_BACKGROUND_SIDE = 15,
        BOTTOM_BAR_SCROLL_LEFT_DEFAULT = 16,
        BOTTOM_BAR_SCROLL_RIGHT_DEFAULT = 17,
        BOTTOM_BAR_SCROLL_LEFT_HOVER = 18,
        BOTTOM_BAR_SCROLL_RIGHT_HOVER = 19,
        BOTTOM_BAR_SCROLL_LEFT_CLICK = 20,
        BOTTOM_BAR_SCROLL_RIGHT_CLICK = 21,
        BOTTOM_BAR_ROW_PLUS_DEFAULT = 22,
        BOTTOM_BAR_ROW_PLUS_HOVER = 23,
        BOTTOM_BAR_ROW_PLUS_CLICK = 24,
        BOTTOM_BAR_ROW_MINUS_DEFAULT = 25,
        BOTTOM_BAR_ROW_MINUS_HOVER = 26,
        BOTTOM_BAR_ROW_MINUS_CLICK = 27,
        BOTTOM_BAR_SLIDESHOW_NORMAL = 28,
        BOTTOM_BAR_SLIDESHOW_HOVER = 29,
        BOTTOM_BAR_SLIDESHOW_CLICK = 30,
        LOADING_WINDOW_BG = 31,
        LOADING_WINDOW_CLOSE_CLICK = 32,
        LOADING_WINDOW_CLOSE_DEFAULT = 33,
        LOADING_WINDOW_CLOSE_HOVER = 34,
        LOADING_WINDOW_LIGHT_0 = 35,
        LOADING_WINDOW_MAGNIFIER = 36,
        LOADING_WINDOW_BG_NO_PROGRESS = 37,
        STAR = 38,
        STAR_EMPTY = 39,
        SHOPPING_GO_TO_STORE_DEFAULT = 40,
        SHOPPING_GO_TO_STORE_HOVER = 41,
        SHOPPING_GO_TO_STORE_PRESS = 42,
        CONTENT_LINK_NORMAL = 43,
        CONTENT_LINK_HOVER = 44,
        CONTENT_LINK_PRESS = 45,
        VIDEO_PLAYBACK = 46,
        ALBUM = 47,
        ENLARGE_NORMAL = 48,
        ENLARGE_CLICK = 49,
        ENLARGE_HOVER = 50,
        REDUCE_NORMAL = 51,
        REDUCE_CLICK = 52,
        REDUCE_HOVER = 53,
        SEARCH_MENU_ARROW_HOVER = 54,
        SEARCH_MENU_ARROW_NORMAL = 55,
        SEARCH_MENU_TITLE_BAR = 56,
        SEARCH_MENU_BACK_NORMAL = 57,
        SEARCH_MENU_BACK_HOVER = 58,
        SEARCH_MENU_MORE = 59,
        SLIDESHOW_BOTTOM_HIDE_NORMAL = 60,
        SLIDESHOW_BOTTOM_HIDE_HOVER = 61,
        SLIDESHOW_BOTTOM_SHOW_NORMAL = 62,
        SLIDESHOW_BOTTOM_SHOW_HOVER = 63,
        SLIDESHOW_BOTTOM_3DWALL_NORMAL = 64,
        SLIDESHOW_BOTTOM_3DWALL_HOVER = 65,
        SLIDESHOW_BOTTOM_TOP_LINE = 66,
        SLIDESHOW_PLAYER_GLOW = 67,
        SLIDESHOW_PLAYER_PREVIOUS_NORMAL = 68,
        SLIDESHOW_PLAYER_PREVIOUS_HOVER = 69,
        SLIDESHOW_PLAYER_PAUSE_NORMAL = 70,
        SLIDESHOW_PLAYER_PAUSE_HOVER = 71,
        SLIDESHOW_PLAYER_PLAY_NORMAL = 72,
        SLIDESHOW_PLAYER_PLAY_HOVER = 73,
        SLIDESHOW_PLAYER_NEXT_NORMAL = 74,
        SLIDESHOW_PLAYER_NEXT_HOVER = 75,
        SLIDESHOW_PLAYER_ZOOM_BG = 76,
        SLIDESHOW_PLAYER_SETTING_NORMAL = 77,
        SLIDESHOW_PLAYER_SETTING_HOVER = 78,
        SLIDESHOW_PLAYER_ZOOMIN_NORMAL = 79,
        SLIDESHOW_PLAYER_ZOOMIN_HOVER = 80,
        SLIDESHOW_PLAYER_ZOOMOUT_NORMAL = 81,
        SLIDESHOW_PLAYER_ZOOMOUT_HOVER = 82,
        SLIDESHOW_PLAYER_O_NORMAL = 83,
        SLIDESHOW_PLAYER_O_HOVER = 84,
        SLIDESHOW_PLAYER_MENU = 85,
        SLIDESHOW_PLAYER_MZOOMIN_NORMAL = 86,
        SLIDESHOW_PLAYER_MZOOMIN_HOVER = 87,
        SLIDESHOW_PLAYER_MZOOMOUT_NORMAL = 88,
        SLIDESHOW_PLAYER_MZOOMOUT_HOVER = 89,
        SLIDESHOW_PLAYER_MO_NORMAL = 90,
        SLIDESHOW_PLAYER_MO_HOVER = 91,
        LOGO_WITH_NAME = 92,
        LOADING = 93,
        // Frame i (1 to 81) of the navigation bar is number 93 + i.
        NAVIGATION_BAR_FIRST = 94,
        NAVIGATION_BAR_LAST = 174,
    };

    // The picture's file below the "picture" folder, such as
    // "scrollbar_up.png" or "navigation_bar/1.png"; empty for other numbers.
    static std::string pictureFile(ICON_NAME name);

    IconSet();
    // Deletes every registered icon.
    virtual ~IconSet();
    IconSet(const IconSet&) = delete;
    IconSet& operator=(const IconSet&) = delete;

    // Takes the icon; an icon registered under the number before is deleted.
    void put(ICON_NAME name, Icon* icon);
    // Null when the number has no icon.
    Icon* get(ICON_NAME name);
    // A copy of the map, taken without the lock: for use once the host has
    // filled the set. The icons stay owned by the set.
    std::map<ICON_NAME, Icon*> getIconMap() const;

private:
    std::map<ICON_NAME, Icon*> m_icons;
    std::mutex m_lock;
};

}  // namespace gallery
}  // namespace orbilan
