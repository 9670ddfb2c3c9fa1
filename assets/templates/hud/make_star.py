#!/usr/bin/env python3
"""Draws the wanted level's star: a white five-pointed star on clear ground, smoothed at its edges.

The HUD tints it (gold for a star earned, a dark shade for the slot behind it). Run it after
changing the shape:

    python3 assets/templates/hud/make_star.py
"""
import math
import os
import sys

sys.dont_write_bytecode = True  # no __pycache__ left among the assets
from make_damage_vignette import png  # noqa: E402

SIZE = 128
SAMPLES = 4          # per axis, for the smoothed edge
INNER = 0.42         # the inner corners' distance from the middle, against the points'


def star_polygon():
    points = []
    for i in range(10):
        angle = math.pi / 2 + i * math.pi / 5
        r = 1.0 if i % 2 == 0 else INNER
        points.append((r * math.cos(angle), r * math.sin(angle)))
    return points


def inside(poly, x, y):
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def main():
    poly = star_polygon()
    rgba = bytearray(SIZE * SIZE * 4)
    for py in range(SIZE):
        for px in range(SIZE):
            covered = 0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    # The picture's rows run top to bottom; the star's y runs up, a little below the
                    # middle so its points and its feet fill the square evenly.
                    x = ((px + (sx + 0.5) / SAMPLES) / SIZE) * 2.1 - 1.05
                    y = 1.0 - ((py + (sy + 0.5) / SAMPLES) / SIZE) * 2.1 + 0.05
                    covered += inside(poly, x, y)
            alpha = round(255 * covered / (SAMPLES * SAMPLES))
            o = (py * SIZE + px) * 4
            rgba[o:o + 4] = bytes((255, 255, 255, alpha))
    png(os.path.join(os.path.dirname(os.path.abspath(__file__)), "Star.png"), SIZE, SIZE, rgba)


if __name__ == "__main__":
    main()
