#!/usr/bin/env python3
"""Draws the damage flash's picture: a red vignette, clear in the middle, deepest in the corners.

The flash stretches it over the whole screen and then grows it, so its red edges slide out of view.
Run it after changing the shape:

    python3 assets/templates/hud/make_damage_vignette.py
"""
import os
import struct
import zlib

SIZE = 256
CLEAR_TO = 0.42   # distance from the middle (1 at the corners) where the red begins
DEEPEST = 0.78    # the alpha in the corners


def png(path, width, height, rgba):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(rgba[y * width * 4:(y + 1) * width * 4]) for y in range(height))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def main():
    rgba = []
    for y in range(SIZE):
        for x in range(SIZE):
            u = (x + 0.5) / SIZE * 2 - 1
            v = (y + 0.5) / SIZE * 2 - 1
            d = ((u * u + v * v) / 2) ** 0.5
            t = min(max((d - CLEAR_TO) / (1 - CLEAR_TO), 0), 1)
            a = DEEPEST * t * t * (3 - 2 * t)
            rgba += [200, 12, 12, round(a * 255)]
    png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "DamageVignette.png"), SIZE, SIZE, rgba)


if __name__ == "__main__":
    main()
