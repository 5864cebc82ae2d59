#!/usr/bin/python3
"""Writes the widget kit's PNG pictures into src/ui/kit/res/png: the eight tiles of the dialog shadow
(an 8-pixel band, darkest next to the dialog body) and the menu check mark."""

import math
import os
import struct
import sys
import zlib

BAND = 8
MAX_ALPHA = 90


def write_png(path, width, height, pixel):
    rows = b""
    for y in range(height):
        rows += b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width))
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9))
                  + chunk(b"IEND", b""))


def shade(distance):
    """Black with an alpha falling off with the distance (in pixels) from the dialog body."""
    if distance >= BAND:
        return (0, 0, 0, 0)
    return (0, 0, 0, int(round(MAX_ALPHA * (1.0 - distance / BAND) ** 2)))


def main(folder):
    os.makedirs(folder, exist_ok=True)
    last = BAND - 1
    write_png(os.path.join(folder, "left.png"), BAND, 1, lambda x, y: shade(last - x))
    write_png(os.path.join(folder, "right.png"), BAND, 1, lambda x, y: shade(x))
    write_png(os.path.join(folder, "top.png"), 1, BAND, lambda x, y: shade(last - y))
    write_png(os.path.join(folder, "btm.png"), 1, BAND, lambda x, y: shade(y))
    corners = {
        "lt.png": lambda x, y: (last - x, last - y),
        "rt.png": lambda x, y: (x, last - y),
        "lb.png": lambda x, y: (last - x, y),
        "rb.png": lambda x, y: (x, y),
    }
    for name, offsets in corners.items():
        write_png(os.path.join(folder, name), BAND, BAND,
                  lambda x, y, f=offsets: shade(math.hypot(*f(x, y))))

    # Check mark: two strokes, anti-aliased by distance.
    def segment_distance(px, py, ax, ay, bx, by):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - (ax + t * dx), py - (ay + t * dy))

    def check(x, y):
        cx, cy = x + 0.5, y + 0.5
        d = min(segment_distance(cx, cy, 3, 8.5, 6.5, 12), segment_distance(cx, cy, 6.5, 12, 13, 4.5))
        alpha = max(0.0, min(1.0, 1.6 - d))
        return (0x16, 0x68, 0xE5, int(round(255 * alpha)))

    write_png(os.path.join(folder, "checkE.png"), 16, 16, check)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../../src/ui/kit/res/png"))
