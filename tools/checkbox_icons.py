#!/usr/bin/env python3
"""Draws the two pictures of the network screen's DHCP button
(checkbox_off_1.png, checkbox_on_1.png, 100 x 40): a switch whose grey track
has its knob on the left when off, and whose blue track has it on the right
when on. Run from the top folder:
python3 tools/checkbox_icons.py panel/service/netimg"""
import struct
import sys
import zlib

WIDTH, HEIGHT = 100, 40
TRACK_OFF = (0xB4, 0xB4, 0xB4)
TRACK_ON = (0x1E, 0x6F, 0xC8)
KNOB = (0xFF, 0xFF, 0xFF)
SAMPLES = 4   # per axis, for smooth edges


def inside_track(x, y):
    # a stadium 96 x 36 centred in the picture
    r = 18.0
    cx = min(max(x, 2 + r), WIDTH - 2 - r)
    return (x - cx) ** 2 + (y - HEIGHT / 2) ** 2 <= r * r


def inside_knob(x, y, on):
    cx = WIDTH - 2 - 18 if on else 2 + 18
    return (x - cx) ** 2 + (y - HEIGHT / 2) ** 2 <= 14.5 * 14.5


def pixel(px, py, on):
    track = TRACK_ON if on else TRACK_OFF
    acc = [0.0, 0.0, 0.0, 0.0]
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if inside_knob(x, y, on):
                colour = KNOB
            elif inside_track(x, y):
                colour = track
            else:
                continue
            for i in range(3):
                acc[i] += colour[i]
            acc[3] += 1
    n = SAMPLES * SAMPLES
    if acc[3] == 0:
        return bytes((0, 0, 0, 0))
    return bytes((int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]), int(255 * acc[3] / n)))


def png(on):
    rows = b"".join(b"\0" + b"".join(pixel(x, y, on) for x in range(WIDTH)) for y in range(HEIGHT))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "."
    for name, on in (("checkbox_off_1.png", False), ("checkbox_on_1.png", True)):
        with open(f"{out}/{name}", "wb") as f:
            f.write(png(on))
