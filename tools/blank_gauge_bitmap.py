#!/usr/bin/env python3
"""Writes the all-black 19 x 19 bitmap that the two invisible gauges of the
aircraft systems module carry: 8 bits per pixel, bottom-up, 256 black palette
entries, every pixel index 0. The resource compiler strips the 14-byte file
header, leaving a 1,444-byte resource."""
import struct
import sys

WIDTH = HEIGHT = 19
STRIDE = (WIDTH + 3) & ~3
PIXELS = bytes(STRIDE * HEIGHT)
PALETTE = bytes(4 * 256)
INFO = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 0, len(PIXELS), 2834, 2834, 256, 0)
OFFSET = 14 + len(INFO) + len(PALETTE)
HEADER = struct.pack("<2sIHHI", b"BM", OFFSET + len(PIXELS), 0, 0, OFFSET)

with open(sys.argv[1], "wb") as out:
    out.write(HEADER + INFO + PALETTE + PIXELS)
