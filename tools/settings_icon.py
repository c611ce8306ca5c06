#!/usr/bin/env python3
"""Draws the settings icon of the ballot window's system-menu button
(settings_icon.png): a grey gear of eight teeth around a hole, on a clear
background, 70 x 70. Run from the top folder:
python3 tools/settings_icon.py panel-classic/img/img"""
import math
import struct
import sys
import zlib

SIZE = 70
GEAR = (0x50, 0x5A, 0x64, 0xFF)
CLEAR = (0, 0, 0, 0)
TEETH = 8
RIM = 23.0        # radius of the gear's body
TOOTH = 31.0      # radius of a tooth's outer edge
HOLE = 10.0       # radius of the hole in the middle


def inside(x, y):
    dx = x + 0.5 - SIZE / 2
    dy = y + 0.5 - SIZE / 2
    r = math.hypot(dx, dy)
    if r < HOLE:
        return False
    if r <= RIM:
        return True
    if r > TOOTH:
        return False
    # a tooth covers the middle 40 % of each of the TEETH sectors
    sector = (math.atan2(dy, dx) / (2 * math.pi) * TEETH) % 1.0
    return 0.3 <= sector <= 0.7


def png(rows):
    raw = b"".join(b"\0" + bytes(c for px in row for c in px) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    rows = [[GEAR if inside(x, y) else CLEAR for x in range(SIZE)] for y in range(SIZE)]
    with open(folder + "/settings_icon.png", "wb") as out:
        out.write(png(rows))


if __name__ == "__main__":
    main()
