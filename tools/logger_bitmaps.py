#!/usr/bin/env python3
"""Writes the three bitmaps of the key event logger's panel into a folder:

  logger_panel.bmp  (resource 256)   129 x 80, the title across the top and
                                      "RST" at the right, white on dark grey
  lamp_off.bmp      (resource 4352)   65 x 35, "OFF" in red on dark grey
  lamp_on.bmp       (resource 4353)   65 x 35, "ON" in green on dark grey

Each is 8 bits per pixel, bottom-up, uncompressed, 2,835 pixels per metre,
with a 256-entry colour table: index 0 is the background, indices 1 to 15
step from the background to the lettering colour, and the unused entries
repeat the background, so no pixel can be black.

The lettering is drawn from a small stroke font (polylines on a 4 x 6 grid
drawn with a round pen) and antialiased by sampling every pixel 8 x 8 times.
Each text is stretched to fill its box exactly: the first and last rows and
columns of the box carry ink, nothing outside it does.

Python 3 standard library only:  python3 tools/logger_bitmaps.py recorder/resources
"""
import math
import os
import struct
import sys

BACKGROUND = (51, 51, 51)
WHITE = (255, 255, 255)
RED = (255, 0, 0)
GREEN = (0, 255, 0)
LEVELS = 15          # palette steps from background to lettering colour
SAMPLES = 8          # per pixel and axis
PEN_RADIUS = 1.0     # pixels
PIXELS_PER_METRE = 2835


def arc(cx, cy, rx, ry, start, end, steps=24):
    """Points of an elliptical arc; angles in degrees, 0 at the right, 90 at the top."""
    points = []
    for i in range(steps + 1):
        t = math.radians(start + (end - start) * i / steps)
        points.append((cx + rx * math.cos(t), cy - ry * math.sin(t)))
    return points


# Glyphs: lists of polylines, x from 0 to 4 and y from 0 (top) to 6 (bottom).
GLYPHS = {
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3.2, 3)]],
    "F": [[(4, 0), (0, 0), (0, 6)], [(0, 3), (3.2, 3)]],
    "G": [arc(2, 3, 2, 3, 40, 360), [(4, 3), (2.4, 3)]],
    "K": [[(0, 0), (0, 6)], [(4, 0), (0, 4)], [(1.4, 2.6), (4, 6)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "O": [arc(2, 3, 2, 3, 0, 360, 32)],
    "R": [[(0, 6), (0, 0), (2.6, 0)] + arc(2.6, 1.6, 1.4, 1.6, 90, -90, 12) + [(0, 3.2)],
          [(2, 3.2), (4, 6)]],
    "S": [arc(2, 1.5, 2, 1.5, 20, 270, 16) + arc(2, 4.5, 2, 1.5, 90, -160, 16)],
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "V": [[(0, 0), (2, 6), (4, 0)]],
    "Y": [[(0, 0), (2, 3), (4, 0)], [(2, 3), (2, 6)]],
}
GLYPH_WIDTH = 4.0
GAP = 1.5            # between two glyphs
SPACE = 2.0          # a blank, besides the gaps on its either side


def layout(text):
    """The text's segments in font units, and its width."""
    segments, x = [], 0.0
    for i, ch in enumerate(text):
        if i:
            x += GAP
        if ch == " ":
            x += SPACE
            continue
        for line in GLYPHS[ch]:
            for (x0, y0), (x1, y1) in zip(line, line[1:]):
                segments.append((x0 + x, y0, x1 + x, y1))
        x += GLYPH_WIDTH
    return segments, x


def segment_distance(px, py, seg):
    x0, y0, x1, y1 = seg
    dx, dy = x1 - x0, y1 - y0
    length = dx * dx + dy * dy
    t = 0.0 if length == 0 else max(0.0, min(1.0, ((px - x0) * dx + (py - y0) * dy) / length))
    ex, ey = x0 + t * dx - px, y0 + t * dy - py
    return math.sqrt(ex * ex + ey * ey)


def coverage_of_text(width, height, text, box):
    """Coverage 0..1 per pixel of the text stretched over box = (left, top,
    right, bottom), inclusive pixel columns and rows."""
    left, top, right, bottom = box
    segments, text_width = layout(text)
    # The ink, pen included, spans a quarter pixel inside the box's outer edges.
    ink_left, ink_right = left + 0.25, right + 0.75
    ink_top, ink_bottom = top + 0.25, bottom + 0.75
    sx = (ink_right - ink_left - 2 * PEN_RADIUS) / text_width
    sy = (ink_bottom - ink_top - 2 * PEN_RADIUS) / 6.0
    ox, oy = ink_left + PEN_RADIUS, ink_top + PEN_RADIUS
    pixel_segments = [(ox + a * sx, oy + b * sy, ox + c * sx, oy + d * sy) for a, b, c, d in segments]
    cover = [[0.0] * width for _ in range(height)]
    for row in range(max(0, top - 1), min(height, bottom + 2)):
        for col in range(max(0, left - 1), min(width, right + 2)):
            near = [s for s in pixel_segments
                    if min(s[0], s[2]) - 2 <= col + 1 and max(s[0], s[2]) + 2 >= col
                    and min(s[1], s[3]) - 2 <= row + 1 and max(s[1], s[3]) + 2 >= row]
            if not near:
                continue
            hits = 0
            for i in range(SAMPLES):
                py = row + (i + 0.5) / SAMPLES
                for j in range(SAMPLES):
                    px = col + (j + 0.5) / SAMPLES
                    if any(segment_distance(px, py, s) <= PEN_RADIUS for s in near):
                        hits += 1
            cover[row][col] = hits / (SAMPLES * SAMPLES)
    return cover


def palette(ink):
    entries = []
    for k in range(LEVELS + 1):
        entries.append(tuple(round(b + (i - b) * k / LEVELS) for b, i in zip(BACKGROUND, ink)))
    entries += [BACKGROUND] * (256 - len(entries))
    return b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in entries)


def bitmap(width, height, ink, texts):
    """texts: (text, box) pairs; returns the .bmp file's bytes."""
    index = [[0] * width for _ in range(height)]
    for text, box in texts:
        cover = coverage_of_text(width, height, text, box)
        for row in range(height):
            for col in range(width):
                c = cover[row][col]
                if c > 0:
                    level = max(1, round(c * LEVELS))
                    index[row][col] = max(index[row][col], level)
    stride = (width + 3) & ~3
    rows = b"".join(bytes(index[row]) + bytes(stride - width) for row in reversed(range(height)))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(rows),
                       PIXELS_PER_METRE, PIXELS_PER_METRE, 256, 0)
    colours = palette(ink)
    offset = 14 + len(info) + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    return header + info + colours + rows


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    images = {
        "logger_panel.bmp": bitmap(129, 80, WHITE, [("KEY EVENT LOG", (13, 4, 114, 18)),
                                                    ("RST", (77, 30, 115, 44))]),
        "lamp_off.bmp": bitmap(65, 35, RED, [("OFF", (16, 10, 48, 24))]),
        "lamp_on.bmp": bitmap(65, 35, GREEN, [("ON", (21, 10, 43, 24))]),
    }
    for name, data in images.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
