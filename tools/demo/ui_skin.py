#!/usr/bin/env python3
"""Draws the demo host's lobby skin at build time: one PNG of small images and the image-bundle
XML that names their rectangles, as Skinwork's image manager reads them.

    ui_skin.py <folder>    writes ui-demo-skin.png and ui-demo-skin.xml into the folder

Shapes are drawn with anti-aliased edges from signed distances; only the standard library is
used (the PNG is written with zlib). Images meant to be stretched keep their edges in fixed
margins, which the demo draws as a nine-part grid.
"""
import math
import os
import struct
import sys
import zlib

PICTURE = "ui-demo-skin.png"
XML = "ui-demo-skin.xml"
ATLAS_WIDTH = 128


def rgb(value, alpha=1.0):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF, alpha)


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(4))


class Canvas:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.pixels = [0.0] * (width * height * 4)  # straight RGBA, colour 0..255, alpha 0..1

    def blend(self, x, y, colour, coverage):
        alpha = colour[3] * coverage
        if alpha <= 0.0:
            return
        at = (y * self.width + x) * 4
        below = self.pixels[at + 3]
        out = alpha + below * (1.0 - alpha)
        for c in range(3):
            self.pixels[at + c] = (colour[c] * alpha + self.pixels[at + c] * below * (1.0 - alpha)) / out
        self.pixels[at + 3] = out

    def shape(self, box, distance, paint):
        """Paints the pixels of box (x, y, w, h) that distance(x, y) < 0 covers, in paint(x, y)."""
        x0, y0, w, h = box
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                d = distance(x + 0.5, y + 0.5)
                coverage = min(max(0.5 - d, 0.0), 1.0)
                if coverage > 0.0:
                    self.blend(x, y, paint(x + 0.5, y + 0.5), coverage)

    def png(self):
        rows = bytearray()
        for y in range(self.height):
            rows.append(0)
            for x in range(self.width):
                at = (y * self.width + x) * 4
                r, g, b, a = self.pixels[at:at + 4]
                rows += bytes((round(r), round(g), round(b), round(a * 255)))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 6, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


# Signed distances (negative inside), in pixels.
def rounded_box(x, y, w, h, top_radius, bottom_radius=None):
    bottom_radius = top_radius if bottom_radius is None else bottom_radius
    cx, cy, hx, hy = x + w / 2.0, y + h / 2.0, w / 2.0, h / 2.0

    def distance(px, py):
        r = top_radius if py < cy else bottom_radius
        qx, qy = abs(px - cx) - hx + r, abs(py - cy) - hy + r
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return distance


def circle(cx, cy, r):
    return lambda px, py: math.hypot(px - cx, py - cy) - r


def segment(ax, ay, bx, by, half_width):
    def distance(px, py):
        dx, dy = bx - ax, by - ay
        t = min(max(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0), 1.0)
        return math.hypot(px - ax - t * dx, py - ay - t * dy) - half_width
    return distance


def polygon(points):
    def distance(px, py):
        best, inside = float("inf"), False
        for i, (ax, ay) in enumerate(points):
            bx, by = points[i - 1]
            dx, dy = bx - ax, by - ay
            t = min(max(((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy), 0.0), 1.0)
            best = min(best, math.hypot(px - ax - t * dx, py - ay - t * dy))
            if (ay > py) != (by > py) and px < ax + (py - ay) * dx / dy:
                inside = not inside
        return -best if inside else best
    return distance


def union(*distances):
    return lambda px, py: min(d(px, py) for d in distances)


def inset(distance, pixels):
    return lambda px, py: distance(px, py) + pixels


def vertical(y, h, stops):
    """A gradient from top to bottom through (position 0..1, colour) stops."""
    def paint(px, py):
        t = (py - y) / float(h)
        for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
            if t <= t1:
                return mix(c0, c1, (t - t0) / (t1 - t0) if t1 > t0 else 0.0)
        return stops[-1][1]
    return paint


def solid(colour):
    return lambda px, py: colour


# The lobby's colours.
NAVY = rgb(0x17324F)
CAPTION_TOP, CAPTION_BOTTOM = rgb(0x3C74A8), rgb(0x1F4B78)
GOLD = rgb(0xE9B949)
PANEL = rgb(0xE6EEF6)
RULE = rgb(0x7C9CBE)
WHITE = rgb(0xFFFFFF)


def draw_window(c, x, y, w, h):
    # Nine-part grid, margins left 4, top 28, right 4, bottom 4: caption over the top band.
    c.shape((x, y, w, h), rounded_box(x, y, w, h, 0), solid(NAVY))
    c.shape((x, y, w, h), rounded_box(x + 1, y + 1, w - 2, h - 2, 0),
            vertical(y, 28, [(0, rgb(0x2A5A8A)), (1, rgb(0x183A5E))]))
    c.shape((x, y, w, 28), rounded_box(x + 1, y + 1, w - 2, 27, 0),
            vertical(y + 1, 27, [(0, CAPTION_TOP), (0.5, rgb(0x2C5E90)), (1, CAPTION_BOTTOM)]))
    c.shape((x, y + 1, w, 1), rounded_box(x + 1, y + 1, w - 2, 1, 0), solid(rgb(0x8FB6DC, 0.8)))
    c.shape((x, y + 27, w, 1), rounded_box(x + 4, y + 27, w - 8, 1, 0), solid(GOLD))
    c.shape((x + 4, y + 28, w - 8, h - 32), rounded_box(x + 4, y + 28, w - 8, h - 32, 0), solid(PANEL))


def draw_logo(c, x, y, w, h):
    # A gold coin with a navy spade: the hall's emblem in the caption.
    c.shape((x, y, w, h), circle(x + 9, y + 9, 8.5),
            vertical(y, h, [(0, rgb(0xFFE08A)), (1, rgb(0xC8901E))]))
    c.shape((x, y, w, h), circle(x + 9, y + 9, 7.0), solid(rgb(0xF4C95A)))
    spade = union(circle(x + 6.6, y + 9.6, 2.6), circle(x + 11.4, y + 9.6, 2.6),
                  polygon([(x + 4.2, y + 9.0), (x + 9.0, y + 3.2), (x + 13.8, y + 9.0)]),
                  polygon([(x + 9.0, y + 10.0), (x + 11.2, y + 14.6), (x + 6.8, y + 14.6)]))
    c.shape((x, y, w, h), spade, solid(NAVY))


def draw_caption_button(close):
    def draw(c, x, y, w, h):
        base = [(0, rgb(0xE0675F)), (1, rgb(0xB23A32))] if close else \
               [(0, rgb(0xFFFFFF, 0.30)), (1, rgb(0xFFFFFF, 0.12))]
        c.shape((x, y, w, h), rounded_box(x + 0.5, y + 0.5, w - 1, h - 1, 3), vertical(y, h, base))
        c.shape((x, y, w, h), inset(rounded_box(x + 0.5, y + 0.5, w - 1, h - 1, 3), -0.6),
                solid(rgb(0x0F2740, 0.0)))
        if close:
            glyph = union(segment(x + 6, y + 5, x + 12, y + 11, 1.0),
                          segment(x + 12, y + 5, x + 6, y + 11, 1.0))
        else:
            glyph = segment(x + 5.5, y + 10.5, x + 12.5, y + 10.5, 1.0)
        c.shape((x, y, w, h), glyph, solid(WHITE))
    return draw


def draw_bar(c, x, y, w, h):
    c.shape((x, y, w, h), rounded_box(x, y, w, h, 0),
            vertical(y, h, [(0, rgb(0xD9E4EF)), (1, rgb(0xBCCDE0))]))
    c.shape((x, y, w, 1), rounded_box(x, y, w, 1, 0), solid(RULE))
    c.shape((x, y + 1, w, 1), rounded_box(x, y + 1, w, 1, 0), solid(rgb(0xF4F8FC)))


def draw_strip(c, x, y, w, h):
    c.shape((x, y, w, h), rounded_box(x, y, w, h, 0),
            vertical(y, h, [(0, PANEL), (1, rgb(0xD7E3EF))]))
    c.shape((x, y + h - 1, w, 1), rounded_box(x, y + h - 1, w, 1, 0), solid(RULE))


def draw_tab(top, bottom, outline):
    def draw(c, x, y, w, h):
        # Nine-part grid, margins 6 on every side but 2 at the bottom; open at the bottom.
        c.shape((x, y, w, h), rounded_box(x, y, w, h + 6, 5, 0), solid(outline))
        c.shape((x, y, w, h), rounded_box(x + 1, y + 1, w - 2, h + 6, 4, 0),
                vertical(y + 1, h - 1, [(0, top), (1, bottom)]))
    return draw


def draw_button(top, bottom, outline, gloss):
    def draw(c, x, y, w, h):
        c.shape((x, y, w, h), rounded_box(x + 0.5, y + 0.5, w - 1, h - 1, 5), solid(outline))
        c.shape((x, y, w, h), rounded_box(x + 1.5, y + 1.5, w - 3, h - 3, 4),
                vertical(y, h, [(0, top), (1, bottom)]))
        c.shape((x, y, w, h // 2), rounded_box(x + 2, y + 2, w - 4, h / 2.0 - 1, 3, 1),
                solid(rgb(0xFFFFFF, gloss)))
    return draw


def draw_mark(radio, on):
    def draw(c, x, y, w, h):
        box = circle(x + 6.5, y + 6.5, 6.0) if radio else rounded_box(x + 0.5, y + 0.5, 12, 12, 2.5)
        c.shape((x, y, w, h), box, solid(rgb(0x4F7297)))
        c.shape((x, y, w, h), inset(box, 1.0), vertical(y, h, [(0, WHITE), (1, rgb(0xDCE6F0))]))
        if on and radio:
            c.shape((x, y, w, h), circle(x + 6.5, y + 6.5, 3.2),
                    vertical(y + 3, 7, [(0, rgb(0x6CCB5A)), (1, rgb(0x2F8A24))]))
        elif on:
            c.shape((x, y, w, h), union(segment(x + 3.0, y + 6.8, x + 5.4, y + 9.4, 1.1),
                                        segment(x + 5.4, y + 9.4, x + 10.2, y + 3.4, 1.1)),
                    solid(rgb(0x2F8A24)))
    return draw


def draw_splitter(c, x, y, w, h):
    c.shape((x, y, w, h), rounded_box(x, y, w, h, 0), solid(rgb(0xC3D3E4)))
    c.shape((x, y, 1, h), rounded_box(x, y, 1, h, 0), solid(rgb(0xE9F0F7)))
    c.shape((x + w - 1, y, 1, h), rounded_box(x + w - 1, y, 1, h, 0), solid(rgb(0x93ACC6)))


def draw_grip(c, x, y, w, h):
    draw_splitter(c, x, y, w, h)
    for dot in range(4):
        c.shape((x, y, w, h), circle(x + w / 2.0, y + 4.5 + dot * 5, 1.1), solid(rgb(0x4F7297)))


# (bundle, image, width, height, drawing): the images in the order they are packed.
IMAGES = [
    ("frame", "window", 16, 40, draw_window),
    ("frame", "logo", 18, 18, draw_logo),
    ("frame", "minimise", 18, 16, draw_caption_button(False)),
    ("frame", "close", 18, 16, draw_caption_button(True)),
    ("frame", "bar", 8, 30, draw_bar),
    ("tab", "strip", 8, 26, draw_strip),
    ("tab", "normal", 16, 22, draw_tab(rgb(0xC9D9EA), rgb(0xA9C1DA), RULE)),
    ("tab", "hover", 16, 22, draw_tab(rgb(0xE0EBF6), rgb(0xC0D4E9), RULE)),
    ("tab", "active", 16, 22, draw_tab(WHITE, PANEL, rgb(0x5F86AF))),
    ("button", "normal", 24, 24, draw_button(rgb(0x6BC958), rgb(0x3A9A2C), rgb(0x2C7421), 0.28)),
    ("button", "hover", 24, 24, draw_button(rgb(0x82D96F), rgb(0x48AE38), rgb(0x2C7421), 0.32)),
    ("button", "pressed", 24, 24, draw_button(rgb(0x3A9A2C), rgb(0x5CBB4A), rgb(0x245F1B), 0.10)),
    ("button", "disabled", 24, 24, draw_button(rgb(0xD3D9DF), rgb(0xAFB8C1), rgb(0x8C96A0), 0.25)),
    ("mark", "check", 13, 13, draw_mark(False, False)),
    ("mark", "checked", 13, 13, draw_mark(False, True)),
    ("mark", "radio", 13, 13, draw_mark(True, False)),
    ("mark", "selected", 13, 13, draw_mark(True, True)),
    ("splitter", "bar", 6, 8, draw_splitter),
    ("splitter", "grip", 6, 24, draw_grip),
]


def pack(images):
    """Shelves left to right, one pixel apart; returns the places and the picture's height."""
    places, x, y, shelf = [], 0, 0, 0
    for _, _, w, h, _ in images:
        if x + w > ATLAS_WIDTH:
            x, y, shelf = 0, y + shelf + 1, 0
        places.append((x, y))
        x, shelf = x + w + 1, max(shelf, h)
    return places, y + shelf


def main():
    folder = sys.argv[1]
    places, height = pack(IMAGES)
    canvas = Canvas(ATLAS_WIDTH, height)
    bundles = {}
    for (bundle, name, w, h, draw), (x, y) in zip(IMAGES, places):
        draw(canvas, x, y, w, h)
        bundles.setdefault(bundle, []).append((name, x, y, w, h))
    lines = ['<?xml version="1.0" encoding="utf-8"?>', '<imagebundles file="%s">' % PICTURE]
    for bundle, images in bundles.items():
        lines.append('  <bundle name="%s">' % bundle)
        for name, x, y, w, h in images:
            lines.append('    <image name="%s" x="%d" y="%d" cx="%d" cy="%d"/>' % (name, x, y, w, h))
        lines.append("  </bundle>")
    lines.append("</imagebundles>")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, PICTURE), "wb") as out:
        out.write(canvas.png())
    with open(os.path.join(folder, XML), "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
