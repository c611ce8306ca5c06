#!/usr/bin/env python3
"""Draws the four signal icons of the Wi-Fi list (wifi1.png to wifi4.png):
four rising bars, the first 1 to 4 of them filled. Run from the top folder:
python3 tools/wifi_icons.py panel/service/resimg"""
import struct
import sys
import zlib

SIZE = 40
ON = (0x1E, 0x6F, 0xC8, 0xFF)
OFF = (0xC8, 0xC8, 0xC8, 0xFF)
CLEAR = (0, 0, 0, 0)


def pixel(x, y, level):
    # four bars 7 px wide with 3 px between them, heights 10, 18, 26, 34
    for bar in range(4):
        left = 2 + bar * 10
        height = 10 + bar * 8
        if left <= x < left + 7 and SIZE - 3 - height <= y < SIZE - 3:
            return ON if bar < level else OFF
    return CLEAR


def png(level):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y, level)) for x in range(SIZE)) for y in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for level in range(1, 5):
        with open(f"{out}/wifi{level}.png", "wb") as f:
            f.write(png(level))
