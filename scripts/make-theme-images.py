#!/usr/bin/env python3
"""Draws the pictures of the sample theme (sample/Config/Moravel/*.png).

Every nine-piece set is drawn as one small model frame whose rows and columns
have the border sizes of the theme file, then cut into its nine pieces, so the
pieces always fit together. Only the standard library is used.

    python3 scripts/make-theme-images.py [output folder]
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); writes an 8-bit RGBA PNG."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def rgb(text, alpha=255):
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def cut_nine(folder, prefix, columns, rows, model):
    """Cuts the model frame (columns: widths left/centre/right, rows: heights
    top/middle/bottom) into prefix_0.png ... prefix_8.png, row by row."""
    width, height = sum(columns), sum(rows)
    xs = [0, columns[0], columns[0] + columns[1]]
    ys = [0, rows[0], rows[0] + rows[1]]
    for r in range(3):
        for c in range(3):
            ox, oy = xs[c], ys[r]
            write_png(os.path.join(folder, "%s_%d.png" % (prefix, r * 3 + c)), columns[c], rows[r],
                      lambda x, y, ox=ox, oy=oy: model(ox + x, oy + y, width, height))


def bordered(edge, face, inner=None):
    """A model with a one-pixel outer edge, an optional second ring and a face."""
    def model(x, y, w, h):
        d = min(x, y, w - 1 - x, h - 1 - y)
        if d == 0:
            return edge
        if d == 1 and inner:
            return inner
        return face
    return model


def window_model(edge, title_top, title_bottom, face):
    """A window: title bar rows with a vertical gradient, thin side borders."""
    def model(x, y, w, h):
        d = min(x, y, w - 1 - x, h - 1 - y)
        if d == 0:
            return edge
        if y < WINDOW_ROWS[0]:
            if y == WINDOW_ROWS[0] - 1:
                return edge
            return mix(title_top, title_bottom, y / float(WINDOW_ROWS[0] - 1))
        if x < 4 or w - 1 - x < 4 or h - 1 - y < 4:
            return title_bottom
        return face
    return model


def window_overlay_model(edge, accent):
    """The frame of a focused or selected window. It is drawn over the whole
    window after the title and the children, so only a ring round the edge and
    the line under the title bar are painted; everything else is transparent
    and the normal frame, the title and the client show through."""
    clear = (0, 0, 0, 0)

    def model(x, y, w, h):
        d = min(x, y, w - 1 - x, h - 1 - y)
        if d == 0:
            return edge
        if d <= 2 or y == WINDOW_ROWS[0] - 1:
            return accent
        return clear
    return model


WINDOW_COLUMNS = (12, 10, 12)
WINDOW_ROWS = (31, 10, 12)
MENU_BORDERS = (8, 10, 8)
BUTTON_BORDERS = (8, 10, 8)
HIGHLIGHT_BORDERS = (4, 10, 4)
THUMB = 16
THUMB_CAPS = (6, 10, 6)


def thumb(folder, prefix, horizontal):
    """Three thumb pieces: cap, stretchable middle, cap, with rounded caps."""
    face, edge = rgb("8C9BB0"), rgb("5A6878")
    length = sum(THUMB_CAPS)

    def model(along, across):
        # Distance from the rounded ends of a pill THUMB wide.
        r = THUMB / 2.0
        c = min(max(along + 0.5, r), length - r)
        dist = math.hypot(along + 0.5 - c, across + 0.5 - r)
        if dist > r:
            return (0, 0, 0, 0)
        if dist > r - 1.5:
            return edge
        return face

    start = 0
    for i, size in enumerate(THUMB_CAPS):
        if horizontal:
            write_png(os.path.join(folder, "%s_%d.png" % (prefix, i)), size, THUMB,
                      lambda x, y, s=start: model(s + x, y))
        else:
            write_png(os.path.join(folder, "%s_%d.png" % (prefix, i)), THUMB, size,
                      lambda x, y, s=start: model(s + y, x))
        start += size


def check_mark(folder):
    """24 x 28: a white tick in the icon column of a menu item."""
    def pixel(x, y):
        # Two strokes: (5,14)-(10,19) and (10,19)-(19,8).
        def near(ax, ay, bx, by):
            vx, vy = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * vx + (y - ay) * vy) / float(vx * vx + vy * vy)))
            return math.hypot(x - (ax + t * vx), y - (ay + t * vy)) < 1.6
        return (255, 255, 255, 255) if near(5, 14, 10, 19) or near(10, 19, 19, 8) else (0, 0, 0, 0)
    write_png(os.path.join(folder, "menu_check.png"), 24, 28, pixel)


def busy_frames(folder, count=8, size=48):
    """A ring of dots, the bright dot one step further round in each frame."""
    for frame in range(count):
        def pixel(x, y, frame=frame):
            for dot in range(count):
                angle = 2 * math.pi * dot / count - math.pi / 2
                cx = size / 2.0 + math.cos(angle) * size * 0.36
                cy = size / 2.0 + math.sin(angle) * size * 0.36
                if math.hypot(x + 0.5 - cx, y + 0.5 - cy) < size * 0.09:
                    age = (frame - dot) % count
                    return mix(rgb("F5A623"), rgb("4A5568"), age / float(count - 1))
            return (0, 0, 0, 0)
        write_png(os.path.join(folder, "busy_%d.png" % frame), size, size, pixel)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "sample", "Config", "Moravel")
    os.makedirs(folder, exist_ok=True)

    face = rgb("2A2F38")
    cut_nine(folder, "window", WINDOW_COLUMNS, WINDOW_ROWS,
             window_model(rgb("0F1B2D"), rgb("3A6EA5"), rgb("24497A"), face))
    cut_nine(folder, "window_active", WINDOW_COLUMNS, WINDOW_ROWS,
             window_overlay_model(rgb("0F1B2D"), rgb("F5A623")))
    cut_nine(folder, "window_select", WINDOW_COLUMNS, WINDOW_ROWS,
             window_overlay_model(rgb("0F1B2D"), rgb("7FBF3F")))
    cut_nine(folder, "menu", MENU_BORDERS, MENU_BORDERS, bordered(rgb("0F1B2D"), rgb("30343C"), rgb("556070")))
    cut_nine(folder, "button", BUTTON_BORDERS, BUTTON_BORDERS,
             bordered(rgb("1A202C"), rgb("4A5568"), rgb("718096")))
    cut_nine(folder, "button_hover", BUTTON_BORDERS, BUTTON_BORDERS,
             bordered(rgb("1A202C"), rgb("5A7BB5"), rgb("9DB8E8")))
    cut_nine(folder, "button_down", BUTTON_BORDERS, BUTTON_BORDERS,
             bordered(rgb("1A202C"), rgb("2D3748"), rgb("F5A623")))
    cut_nine(folder, "selection", HIGHLIGHT_BORDERS, HIGHLIGHT_BORDERS, bordered(rgb("5C8FD0"), rgb("3A6EA5")))
    cut_nine(folder, "hot", HIGHLIGHT_BORDERS, HIGHLIGHT_BORDERS, bordered(rgb("4A5E7A"), rgb("2F3E55")))
    thumb(folder, "vthumb", horizontal=False)
    thumb(folder, "hthumb", horizontal=True)
    check_mark(folder)
    write_png(os.path.join(folder, "tooltip.png"), 200, 30,
              lambda x, y: rgb("6B5B2A") if min(x, y, 199 - x, 29 - y) == 0 else rgb("FFF8DC"))
    busy_frames(folder)


if __name__ == "__main__":
    main()
