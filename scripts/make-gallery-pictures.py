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
    ("wall_media_shadow", 128, 96, "halo"), ("wall_media_shadow_hover", 128, 96, "halo"),
    ("wall_loading_light", 64, 64, "glow"),
    ("bottom_bar_background_center", 418, 51, "strip"),
    ("bottom_bar_background_side", 40, 51, "strip_side"),
    ("bottom_bar_scroll_left_default", 36, 36, "chevron_left"),
    ("bottom_bar_scroll_right_default", 36, 36, "chevron_right"),
    ("bottom_bar_scroll_left_hover", 36, 36, "chevron_left"),
    ("bottom_bar_scroll_right_hover", 36, 36, "chevron_right"),
    ("bottom_bar_scroll_left_click", 36, 36, "chevron_left"),
    ("bottom_bar_scroll_right_click", 36, 36, "chevron_right"),
    ("bottom_bar_row_plus_default", 32, 32, "rows_plus"), ("bottom_bar_row_plus_hover", 32, 32, "rows_plus"),
    ("bottom_bar_row_plus_click", 32, 32, "rows_plus"),
    ("bottom_bar_row_minus_default", 32, 32, "rows_minus"),
    ("bottom_bar_row_minus_hover", 32, 32, "rows_minus"),
    ("bottom_bar_row_minus_click", 32, 32, "rows_minus"),
    ("bottom_bar_slideshow_normal", 36, 36, "slideshow"), ("bottom_bar_slideshow_hover", 36, 36, "slideshow"),
    ("bottom_bar_slideshow_click", 36, 36, "slideshow"),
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
    ("slideshow_bottom_3dwall_normal", 48, 32, "grid"),
    ("slideshow_bottom_3dwall_hover", 48, 32, "grid"),
    ("slideshow_bottom_top_line", 600, 2, "line"),
    ("slideshow_player_glow", 800, 48, "row_glow"),
    ("slideshow_player_previous_normal", 35, 36, "previous"),
    ("slideshow_player_previous_hover", 35, 36, "previous"),
    ("slideshow_player_pause_normal", 35, 36, "pause"),
    ("slideshow_player_pause_hover", 35, 36, "pause"),
    ("slideshow_player_play_normal", 35, 36, "play"), ("slideshow_player_play_hover", 35, 36, "play"),
    ("slideshow_player_next_normal", 35, 36, "next"),
    ("slideshow_player_next_hover", 35, 36, "next"),
    ("slideshow_player_zoom_bg", 150, 36, "track_bg"),
    ("slideshow_player_setting_normal", 32, 36, "gear"),
    ("slideshow_player_setting_hover", 32, 36, "gear"),
    ("slideshow_player_zoomin_normal", 24, 24, "plus"),
    ("slideshow_player_zoomin_hover", 24, 24, "plus"),
    ("slideshow_player_zoomout_normal", 24, 24, "minus"),
    ("slideshow_player_zoomout_hover", 24, 24, "minus"),
    ("slideshow_player_o_normal", 32, 32, "ring"), ("slideshow_player_o_hover", 32, 32, "ring"),
    ("slideshow_player_menu", 160, 200, "panel"),
    ("slideshow_player_mzoomin_normal", 24, 24, "plus"),
    ("slideshow_player_mzoomin_hover", 24, 24, "plus"),
    ("slideshow_player_mzoomout_normal", 24, 24, "minus"),
    ("slideshow_player_mzoomout_hover", 24, 24, "minus"),
    ("slideshow_player_mo_normal", 24, 24, "ring"), ("slideshow_player_mo_hover", 24, 24, "ring"),
    ("logo_with_name", 120, 32, "logo"),
    # Turned for the loading animation: a wedge, so that a turn shows.
    ("loading", 64, 48, "wedge"),
]

FRAMES = 81
FRAME_SIZE = (240, 56)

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


def name_hover(colour):
    """Whether a tone is the hover one (the cursor tile's shadow)."""
    return colour == mix(ACCENT, LIGHT, 0.35)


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


# A 5 by 7 face for the logo's name.
GLYPHS = {
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "U": ["10001", "10001", "10001", "10001", "10001", "10001", "01110"],
    "M": ["10001", "11011", "10101", "10101", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
}
LOGO_NAME = "LUMERA"


def text_hit(text, px, py, left, top, scale):
    """Whether (px, py) falls on a lit cell of text set from (left, top)."""
    col = int((px - left) // scale)
    row = int((py - top) // scale)
    if px < left or py < top or not 0 <= row < 7:
        return False
    glyph, cell = divmod(col, 6)
    if glyph >= len(text) or cell >= 5:
        return False
    return GLYPHS[text[glyph]][row][cell] == "1"


def round_face(px, py, w, h):
    """Inside the round face of a button, and on its lighter rim."""
    r = min(w, h) / 2 - 0.5
    d = math.hypot(px - w / 2, py - h / 2)
    return d <= r, r - 1.5 < d <= r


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

    # Symbols that sit on a round face: the face in the state's colour, the
    # symbol light on it.
    symbols = {
        "chevron_left": [[(w * 0.58, h * 0.26), (w * 0.34, h * 0.5), (w * 0.58, h * 0.74),
                          (w * 0.68, h * 0.66), (w * 0.52, h * 0.5), (w * 0.68, h * 0.34)]],
        "chevron_right": [[(w * 0.42, h * 0.26), (w * 0.66, h * 0.5), (w * 0.42, h * 0.74),
                           (w * 0.32, h * 0.66), (w * 0.48, h * 0.5), (w * 0.32, h * 0.34)]],
        "play": [[(w * 0.38, h * 0.28), (w * 0.72, h * 0.5), (w * 0.38, h * 0.72)]],
        "previous": [[(w * 0.66, h * 0.3), (w * 0.4, h * 0.5), (w * 0.66, h * 0.7)],
                     [(w * 0.3, h * 0.3), (w * 0.38, h * 0.3), (w * 0.38, h * 0.7), (w * 0.3, h * 0.7)]],
        "next": [[(w * 0.34, h * 0.3), (w * 0.6, h * 0.5), (w * 0.34, h * 0.7)],
                 [(w * 0.62, h * 0.3), (w * 0.7, h * 0.3), (w * 0.7, h * 0.7), (w * 0.62, h * 0.7)]],
        "pause": [[(w * 0.36, h * 0.3), (w * 0.45, h * 0.3), (w * 0.45, h * 0.7), (w * 0.36, h * 0.7)],
                  [(w * 0.55, h * 0.3), (w * 0.64, h * 0.3), (w * 0.64, h * 0.7), (w * 0.55, h * 0.7)]],
    }

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        if shape in symbols or shape in ("slideshow", "rows_plus", "rows_minus", "gear"):
            inside, rim = round_face(px, py, w, h)
            if not inside:
                return CLEAR
            if shape in symbols:
                lit = any(inside_polygon(px, py, part) for part in symbols[shape])
            elif shape == "slideshow":
                # A picture frame with a play mark: the slideshow.
                fx, fy = abs(px - cx), abs(py - cy)
                frame = fx < w * 0.3 and fy < h * 0.22 and (fx > w * 0.3 - 2 or fy > h * 0.22 - 2)
                mark = inside_polygon(px, py, [(w * 0.43, h * 0.37), (w * 0.61, h * 0.5), (w * 0.43, h * 0.63)])
                lit = frame or mark
            elif shape == "gear":
                r = math.hypot(px - cx, py - cy) / (min(w, h) / 2)
                teeth = 0.62 if math.cos(8 * math.atan2(py - cy, px - cx)) > 0.3 else 0.5
                lit = 0.22 < r < teeth
            else:
                # Three rows of tiles and a plus or minus beside them.
                bars = any(abs(py - (h * (0.34 + 0.16 * k))) < 1.6 for k in range(3)) and w * 0.2 < px < w * 0.56
                sign = abs(py - cy) < 1.6 and abs(px - w * 0.72) < w * 0.12
                if shape == "rows_plus":
                    sign = sign or (abs(px - w * 0.72) < 1.6 and abs(py - cy) < h * 0.12)
                lit = bars or sign
            if lit:
                return LIGHT
            return mix(colour, LIGHT, 0.4) if rim else colour
        if shape == "logo":
            # The name in light letters on a rounded plate.
            r = h / 2
            dx = max(r - px, 0, px - (w - r))
            if math.hypot(dx, py - cy) > r:
                return CLEAR
            scale = 3
            left = (w - (len(LOGO_NAME) * 6 - 1) * scale) / 2
            if text_hit(LOGO_NAME, px, py, left, (h - 7 * scale) / 2, scale):
                return LIGHT
            return FACE
        if shape in ("strip", "strip_side"):
            # The bar's strip: a top edge line over a face that darkens downward.
            if py < 2:
                return mix(ACCENT, LIGHT, 0.3)
            return mix(FACE, (0, 0, 0, 255), 0.5 * py / h)[:3] + (230,)
        if shape == "halo":
            # Behind a tile: a light edge that fades outward, so that a tile
            # stands out on a black background too. The tile covers the inside.
            inset_x, inset_y = w * 0.048, h * 0.062
            dx = max(inset_x - px, 0, px - (w - inset_x))
            dy = max(inset_y - py, 0, py - (h - inset_y))
            if dx == 0 and dy == 0:
                return (0, 0, 0, 0)
            fade = max(0.0, 1 - math.hypot(dx / inset_x, dy / inset_y))
            base = mix(ACCENT, LIGHT, 0.5) if name_hover(colour) else mix(FACE, LIGHT, 0.35)
            return base[:3] + (int(220 * fade),)
        if shape == "row_glow":
            # A soft light behind the player's buttons, brightest in the middle.
            r = math.hypot((px - cx) / (w * 0.25), (py - cy) / (h * 0.6))
            return FACE[:3] + (int(max(0.0, 1 - r) * 230),)
        if shape == "track_bg":
            inside = abs(py - cy) < 3 and h * 0.4 < px < w - h * 0.4
            return mix(FACE, LIGHT, 0.5) if inside else CLEAR
        if shape == "grid":
            # A small wall: three columns of two tiles.
            col = (px - w * 0.15) / (w * 0.7) * 3
            row = (py - h * 0.15) / (h * 0.7) * 2
            if 0 <= col < 3 and 0 <= row < 2 and col % 1 < 0.8 and row % 1 < 0.8:
                return colour
            return CLEAR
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
    """Navigation-bar frame i of 81: the scroll wheel seen from the front, a
    ridged roller turned by (i - 41) steps, with a mark that leans the way
    the wall scrolls (41 at rest in the middle)."""
    w, h = FRAME_SIZE
    turn = (i - 41) / 40.0
    mark = w / 2 + turn * (w / 2 - 30)

    def pixel(x, y):
        px, py = x + 0.5, y + 0.5
        # The roller: a capsule, lit across its middle as a cylinder is.
        r = h / 2 - 4
        dx = max(r + 4 - px, 0, px - (w - r - 4))
        d = math.hypot(dx, py - h / 2)
        if d > r:
            return CLEAR
        if d > r - 1.5:
            return mix(ACCENT, LIGHT, 0.3)
        across = (px - w / 2) / (w / 2 - 4)
        light = max(0.0, math.cos(across * math.pi / 2))
        face = mix(FACE, LIGHT, 0.1 + 0.35 * light)
        # Ridges move with the turn, so the frames show the roller turning.
        phase = (px + turn * 24) % 12
        if 10 <= py < h - 10 and phase < 2.5:
            face = mix(face, (0, 0, 0, 255), 0.45)
        if abs(px - mark) < 4 and 6 <= py < h - 6:
            return ACCENT if i != 41 else mix(ACCENT, LIGHT, 0.5)
        return face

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
