#!/usr/bin/env python3
"""Draws the small photos of example.json: one per side of the box and a checker for its
unwrapped layout. Each photo has its own colour, a darker frame, and a white arrow in
the upper-left quarter pointing up, so a mirrored or turned projection shows at a glance.
Standard library only; run from anywhere: python3 examples/make_photos.py"""
import os
import struct
import zlib

SIZE = 64
HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "photos")


def png(path, pixel):
    rows = b""
    for y in range(SIZE):
        rows += b"\0" + b"".join(bytes(pixel(x, y)) for x in range(SIZE))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def photo(colour):
    def pixel(x, y):
        if x < 3 or y < 3 or x >= SIZE - 3 or y >= SIZE - 3:
            return [c // 3 for c in colour]
        # Arrow up in the upper-left quarter: a triangle on a stem (row 0 is the top).
        if 6 <= y < 16 and abs(x - 16) <= (y - 6):
            return [255, 255, 255]
        if 16 <= y < 28 and 13 <= x <= 19:
            return [255, 255, 255]
        shade = 0.75 + 0.25 * (x / SIZE)
        return [int(c * shade) for c in colour]
    return pixel


def checker(x, y):
    return [230, 230, 230] if ((x // 8) + (y // 8)) % 2 == 0 else [60, 60, 60]


os.makedirs(HERE, exist_ok=True)
png(os.path.join(HERE, "checker.png"), checker)
for name, colour in [("px", (220, 60, 60)), ("nx", (60, 200, 200)), ("py", (60, 200, 60)),
                     ("ny", (200, 60, 200)), ("pz", (60, 60, 220)), ("nz", (220, 220, 60))]:
    png(os.path.join(HERE, "side_" + name + ".png"), photo(colour))
