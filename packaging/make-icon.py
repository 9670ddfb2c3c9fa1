#!/usr/bin/env python3
"""Draws the Streetbound icon: a road running between amber blocks into a night-blue sky, on a
rounded square. Writes the scalable SVG and the PNG sizes of the hicolor theme beside this script,
and the window's icon into the assets. Run it again after changing the shapes below; the outputs
are committed so that the build needs no image tools.

Only the standard library: shapes are rasterised with 4x4 samples per pixel.
"""
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parent

# Everything on a 256-unit square, y down. Later shapes paint over earlier ones.
CORNER = 48  # radius of the rounded square
SKY = (0x1F, 0x33, 0x5C)
GROUND = (0x8C, 0x94, 0xA3)
ROAD = (0x2A, 0x2E, 0x36)
BLOCK = (0xFF, 0xA8, 0x2E)
BLOCK_SHADE = (0xE0, 0x80, 0x1E)  # every other block, so neighbours read as separate buildings
LINE = (0xFF, 0xFF, 0xFF)
HORIZON = 152

BLOCKS = [(22, 98, 60), (60, 64, 98), (98, 112, 122), (134, 50, 170), (170, 90, 200), (200, 74, 236)]
SHAPES = [
    ("rect", GROUND, (0, HORIZON, 256, 256)),
    *[("rect", BLOCK if i % 2 == 0 else BLOCK_SHADE, (x0, top, x1, HORIZON)) for i, (x0, top, x1) in enumerate(BLOCKS)],
    ("poly", ROAD, [(116, HORIZON), (140, HORIZON), (246, 256), (10, 256)]),
    # The centre line: dashes that grow towards the viewer.
    ("poly", LINE, [(126.5, 160), (129.5, 160), (131, 174), (125, 174)]),
    ("poly", LINE, [(124.5, 186), (131.5, 186), (134, 210), (122, 210)]),
    ("poly", LINE, [(121, 226), (135, 226), (138, 256), (118, 256)]),
]


def inside_rounded_square(x, y):
    cx = min(max(x, CORNER), 256 - CORNER)
    cy = min(max(y, CORNER), 256 - CORNER)
    return (x - cx) ** 2 + (y - cy) ** 2 <= CORNER * CORNER and 0 <= x <= 256 and 0 <= y <= 256


def inside_polygon(points, x, y):
    hit = False
    for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]):
        if (y0 > y) != (y1 > y) and x < x0 + (y - y0) * (x1 - x0) / (y1 - y0):
            hit = not hit
    return hit


def colour_at(x, y):
    if not inside_rounded_square(x, y):
        return None
    colour = SKY
    for kind, c, geometry in SHAPES:
        if kind == "rect":
            x0, y0, x1, y1 = geometry
            if x0 <= x < x1 and y0 <= y < y1:
                colour = c
        elif inside_polygon(geometry, x, y):
            colour = c
    return colour


def render(size, samples=4):
    rows = []
    step = 256 / size
    for py in range(size):
        row = bytearray()
        for px in range(size):
            r = g = b = a = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) * step, (py + (sy + 0.5) / samples) * step)
                    if c:
                        r, g, b, a = r + c[0], g + c[1], b + c[2], a + 1
            n = samples * samples
            row += bytes((r // a, g // a, b // a, 255 * a // n) if a else (0, 0, 0, 0))
        rows.append(bytes(row))
    return rows


def write_png(path, size, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png)


def hex_colour(c):
    return "#%02x%02x%02x" % c


def write_svg(path):
    parts = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
        '<title>Streetbound</title>',
        f'<clipPath id="tile"><rect width="256" height="256" rx="{CORNER}"/></clipPath>',
        '<g clip-path="url(#tile)">',
        f'<rect width="256" height="256" fill="{hex_colour(SKY)}"/>',
    ]
    for kind, c, geometry in SHAPES:
        if kind == "rect":
            x0, y0, x1, y1 = geometry
            parts.append(f'<rect x="{x0}" y="{y0}" width="{x1 - x0}" height="{y1 - y0}" fill="{hex_colour(c)}"/>')
        else:
            points = " ".join(f"{x:g},{y:g}" for x, y in geometry)
            parts.append(f'<polygon points="{points}" fill="{hex_colour(c)}"/>')
    parts += ["</g>", "</svg>", ""]
    path.write_text("\n".join(parts))


def main():
    write_svg(HERE / "icons" / "scalable" / "streetbound.svg")
    for size in (32, 48, 64, 128, 256):
        rows = render(size)
        write_png(HERE / "icons" / f"{size}x{size}" / "streetbound.png", size, rows)
        if size == 64:
            write_png(ROOT / "assets" / "icons" / "streetbound.png", size, rows)


if __name__ == "__main__":
    main()
