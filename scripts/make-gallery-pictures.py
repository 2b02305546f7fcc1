#!/usr/bin/env python3
"""Draws the plug-in's picture folder: the 94 named pictures of the icon
table, the 81 navigation-bar frames (navigation_bar/N.png), the folder
pictures of the local folder menu (back_folder.png, folder.png), the two
store logos (shopping_amazon.png, shopping_taobao.png) and the wall's
default background (bg.jpg).

The pictures are plain shapes in the gallery's colours, at sizes the panels
lay out; the same input gives the same bytes. The PNG files come from the
standard library (the PNG writer of make-theme-images.py); the JPEG
background from ImageMagick's convert.

    python3 scripts/make-gallery-pictures.py [output folder, default picture]
"""
import math
import os
import runpy
import subprocess
import sys

_theme = runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                     "make-theme-images.py"))
write_png = _theme["write_png"]
rgb = _theme["rgb"]
mix = _theme["mix"]

CLEAR = (0, 0, 0, 0)

# Icon numbers 0 to 93 in order, each with its size and shape.
NAMED = [
    ("scrollbar_middle", 10, 20, "bar"), ("scrollbar_up", 10, 6, "cap"),
    ("scrollbar_down", 10, 6, "cap"), ("scrollbar_background", 10, 10, "track"),
    ("side_menu_submenu_arrow_select", 12, 12, "right"),
    ("side_menu_submenu_arrow_normal", 12, 12, "right"),
    ("side_menu_submenu_underline", 200, 2, "line"), ("side_menu_double_arrow", 16, 16, "left"),
    ("side_menu_top_title", 220, 40, "panel"),
    ("broken_image", 128, 128, "broken"), ("wall_back_board", 256, 256, "panel"),
    ("wall_media_shadow", 256, 32, "shadow"), ("wall_media_shadow_hover", 256, 32, "shadow"),
    ("wall_loading_light", 64, 64, "glow"),
    ("bottom_bar_background_center", 600, 60, "panel"),
    ("bottom_bar_background_side", 40, 60, "panel"),
    ("bottom_bar_scroll_left_default", 40, 40, "left"),
    ("bottom_bar_scroll_right_default", 40, 40, "right"),
    ("bottom_bar_scroll_left_hover", 40, 40, "left"),
    ("bottom_bar_scroll_right_hover", 40, 40, "right"),
    ("bottom_bar_scroll_left_click", 40, 40, "left"),
    ("bottom_bar_scroll_right_click", 40, 40, "right"),
    ("bottom_bar_row_plus_default", 32, 32, "plus"), ("bottom_bar_row_plus_hover", 32, 32, "plus"),
    ("bottom_bar_row_plus_click", 32, 32, "plus"),
    ("bottom_bar_row_minus_default", 32, 32, "minus"),
    ("bottom_bar_row_minus_hover", 32, 32, "minus"),
    ("bottom_bar_row_minus_click", 32, 32, "minus"),
    ("bottom_bar_slideshow_normal", 48, 48, "play"), ("bottom_bar_slideshow_hover", 48, 48, "play"),
    ("bottom_bar_slideshow_click", 48, 48, "play"),
    ("loading_window_bg", 480, 160, "panel"), ("loading_window_close_click", 24, 24, "cross"),
    ("loading_window_close_default", 24, 24, "cross"),
    ("loading_window_close_hover", 24, 24, "cross"), ("loading_window_light_0", 160, 160, "wedge"),
    ("loading_window_magnifier", 48, 48, "ring"), ("loading_window_bg_no_progress", 480, 120, "panel"),
    ("star", 16, 16, "star"), ("star_empty", 16, 16, "star_outline"),
    ("shopping_go_to_store_default", 140, 40, "button"),
    ("shopping_go_to_store_hover", 140, 40, "button"),
    ("shopping_go_to_store_press", 140, 40, "button"),
    ("content_link_normal", 32, 32, "right"), ("content_link_hover", 32, 32, "right"),
    ("content_link_press", 32, 32, "right"), ("video_playback", 48, 48, "play"),
    ("album", 48, 48, "panel"), ("enlarge_normal", 28, 28, "plus"), ("enlarge_click", 28, 28, "plus"),
    ("enlarge_hover", 28, 28, "plus"), ("reduce_normal", 28, 28, "minus"),
    ("reduce_click", 28, 28, "minus"), ("reduce_hover", 28, 28, "minus"),
    ("search_menu_arrow_hover", 12, 12, "right"), ("search_menu_arrow_normal", 12, 12, "right"),
    ("search_menu_title_bar", 240, 36, "panel"), ("search_menu_back_normal", 24, 24, "left"),
    ("search_menu_back_hover", 24, 24, "left"), ("search_menu_more", 24, 24, "down"),
    ("slideshow_bottom_hide_normal", 32, 16, "down"), ("slideshow_bottom_hide_hover", 32, 16, "down"),
    ("slideshow_bottom_show_normal", 32, 16, "up"), ("slideshow_bottom_show_hover", 32, 16, "up"),
    ("slideshow_bottom_3dwall_normal", 48, 32, "panel"),
    ("slideshow_bottom_3dwall_hover", 48, 32, "panel"),
    ("slideshow_bottom_top_line", 600, 2, "line"),
    ("slideshow_player_glow", 96, 96, "glow"),
    ("slideshow_player_previous_normal", 40, 40, "left"),
    ("slideshow_player_previous_hover", 40, 40, "left"),
    ("slideshow_player_pause_normal", 40, 40, "pause"),
    ("slideshow_player_pause_hover", 40, 40, "pause"),
    ("slideshow_player_play_normal", 40, 40, "play"), ("slideshow_player_play_hover", 40, 40, "play"),
    ("slideshow_player_next_normal", 40, 40, "right"),
    ("slideshow_player_next_hover", 40, 40, "right"),
    ("slideshow_player_zoom_bg", 200, 40, "panel"),
    ("slideshow_player_setting_normal", 32, 32, "ring"),
    ("slideshow_player_setting_hover", 32, 32, "ring"),
    ("slideshow_player_zoomin_normal", 32, 32, "plus"),
    ("slideshow_player_zoomin_hover", 32, 32, "plus"),
    ("slideshow_player_zoomout_normal", 32, 32, "minus"),
    ("slideshow_player_zoomout_hover", 32, 32, "minus"),
    ("slideshow_player_o_normal", 32, 32, "ring"), ("slideshow_player_o_hover", 32, 32, "ring"),
    ("slideshow_player_menu", 160, 200, "panel"),
    ("slideshow_player_mzoomin_normal", 24, 24, "plus"),
    ("slideshow_player_mzoomin_hover", 24, 24, "plus"),
    ("slideshow_player_mzoomout_normal", 24, 24, "minus"),
    ("slideshow_player_mzoomout_hover", 24, 24, "minus"),
    ("slideshow_player_mo_normal", 24, 24, "ring"), ("slideshow_player_mo_hover", 24, 24, "ring"),
    ("logo_with_name", 160, 48, "button"),
    # Turned for the loading animation: a wedge, so that a turn shows.
    ("loading", 64, 48, "wedge"),
]

FRAMES = 81
FRAME_SIZE = (270, 72)

FACE = rgb("2b3a4c")
ACCENT = rgb("1e84dd")
LIGHT = rgb("e8eef4")


# The two store logos that web items carry.
STORES = ("shopping_amazon", "shopping_taobao")

# The default background: a vertical blend from the top colour to the
# bottom one.
BACKGROUND_SIZE = (800, 600)
BACKGROUND_TOP = "#1c5a78"
BACKGROUND_BOTTOM = "#0a1e2c"


def tone(name):
    """The colour of a picture's shape by its state."""
    if name.endswith(("_hover", "_select")):
        return mix(ACCENT, LIGHT, 0.35)
    if name.endswith(("_click", "_press")):
        return mix(ACCENT, (0, 0, 0, 255), 0.35)
    return ACCENT


def inside_polygon(x, y, points):
    hit = False
    for i, (x0, y0) in enumerate(points):
        x1, y1 = points[(i + 1) % len(points)]
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def star_points(w, h, inner, scale=1.0):
    points = []
    for k in range(10):
        radius = (inner if k % 2 else 0.5) * min(w, h) * scale
        angle = -math.pi / 2 + k * math.pi / 5
        points.append((w / 2 + radius * math.cos(angle), h / 2 + radius * math.sin(angle)))
    return points


def shape_pixel(shape, w, h, colour):
    """pixel(x, y) of a shape filling a w by h picture."""
    cx, cy = w / 2, h / 2
    arrows = {
        "right": [(w * 0.3, h * 0.2), (w * 0.75, h * 0.5), (w * 0.3, h * 0.8)],
        "left": [(w * 0.7, h * 0.2), (w * 0.25, h * 0.5), (w * 0.7, h * 0.8)],
        "up": [(w * 0.2, h * 0.75), (w * 0.5, h * 0.25), (w * 0.8, h * 0.75)],
        "down": [(w * 0.2, h * 0.25), (w * 0.5, h * 0.75), (w * 0.8, h * 0.25)],
        "play": [(w * 0.3, h * 0.2), (w * 0.8, h * 0.5), (w * 0.3, h * 0.8)],
        "wedge": [(w * 0.05, h * 0.45), (w * 0.95, h * 0.1), (w * 0.95, h * 0.55), (w * 0.05, h * 0.55)],
    }

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        if shape in arrows:
            return colour if inside_polygon(px, py, arrows[shape]) else CLEAR
        if shape in ("star", "star_outline"):
            full = inside_polygon(px, py, star_points(w, h, 0.2))
            if shape == "star":
                return rgb("ffc000") if full else CLEAR
            edge = full and not inside_polygon(px, py, star_points(w, h, 0.2, 0.6))
            return rgb("9a9a9a") if edge else CLEAR
        if shape in ("plus", "minus", "cross"):
            t = max(1.5, min(w, h) / 8)
            bar = abs(py - cy) < t and abs(px - cx) < w * 0.35
            if shape == "plus":
                bar = bar or (abs(px - cx) < t and abs(py - cy) < h * 0.35)
            if shape == "cross":
                d = abs((px - cx) - (py - cy)) < t * 1.4 or abs((px - cx) + (py - cy)) < t * 1.4
                bar = d and abs(px - cx) < w * 0.35 and abs(py - cy) < h * 0.35
            return colour if bar else CLEAR
        if shape == "pause":
            bar = abs(py - cy) < h * 0.3 and (abs(px - w * 0.38) < w * 0.08 or abs(px - w * 0.62) < w * 0.08)
            return colour if bar else CLEAR
        if shape in ("ring", "glow"):
            r = math.hypot(px - cx, py - cy) / (min(w, h) / 2)
            if shape == "glow":
                return colour[:3] + (int(max(0.0, 1 - r) * 200),)
            return colour if 0.55 < r < 0.9 else CLEAR
        if shape == "shadow":
            return (0, 0, 0, int(160 * (1 - py / h)))
        if shape == "line":
            return mix(FACE, LIGHT, 0.5)
        if shape == "track":
            return mix(FACE, LIGHT, 0.7)
        if shape in ("bar", "cap"):
            return colour
        if shape == "broken":
            diagonal = abs(px - py) < 3 or abs(px + py - w) < 3
            return rgb("b03030") if diagonal else mix(FACE, LIGHT, 0.2)
        # panel and button: a rounded face with a lighter edge
        r = min(w, h) * (0.5 if shape == "button" else 0.15)
        dx = max(r - px, 0, px - (w - r))
        dy = max(r - py, 0, py - (h - r))
        if math.hypot(dx, dy) > r:
            return CLEAR
        fill = colour if shape == "button" else FACE
        return mix(fill, LIGHT, 0.4) if math.hypot(dx, dy) > r - 1.5 else fill

    return pixel


def frame_pixel(i):
    """Navigation-bar frame i of 81: a bar filled i eighty-firsts of the way."""
    w, h = FRAME_SIZE
    filled = 10 + (w - 20) * i / FRAMES

    def pixel(x, y):
        if 28 <= y < 44 and 10 <= x < w - 10:
            return ACCENT if x < filled else mix(FACE, LIGHT, 0.3)
        return FACE[:3] + (200,)

    return pixel


def folder_pixel(back):
    w = h = 64

    def pixel(x, y):
        tab = 6 <= x < 28 and 10 <= y < 18
        body = 6 <= x < 58 and 16 <= y < 54
        if not (tab or body):
            return CLEAR
        if back and inside_polygon(x + 0.5, y + 0.5, [(40, 24), (20, 35), (40, 46)]):
            return LIGHT
        return rgb("e0a030")

    return pixel


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "picture"
    os.makedirs(os.path.join(out, "navigation_bar"), exist_ok=True)
    assert len(NAMED) == 94
    for name, w, h, shape in NAMED:
        write_png(os.path.join(out, name + ".png"), w, h, shape_pixel(shape, w, h, tone(name)))
    for i in range(1, FRAMES + 1):
        write_png(os.path.join(out, "navigation_bar", "%d.png" % i), *FRAME_SIZE, frame_pixel(i))
    write_png(os.path.join(out, "back_folder.png"), 64, 64, folder_pixel(True))
    write_png(os.path.join(out, "folder.png"), 64, 64, folder_pixel(False))
    for store in STORES:
        write_png(os.path.join(out, store + ".png"), 120, 40,
                  shape_pixel("button", 120, 40, tone(store)))
    subprocess.run(["convert", "-size", "%dx%d" % BACKGROUND_SIZE,
                    "gradient:%s-%s" % (BACKGROUND_TOP, BACKGROUND_BOTTOM),
                    "-strip", "-quality", "90", os.path.join(out, "bg.jpg")], check=True)


if __name__ == "__main__":
    main()
