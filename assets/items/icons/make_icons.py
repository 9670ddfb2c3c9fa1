#!/usr/bin/env python3
"""Draws the item icons (the weapon panel's pictures) from the held models' templates.

Each weapon icon is the model seen from its right side (barrel to the right), its parts in their own
colours with a dark outline, on a clear background; the arms are left out. Ammunition icons are a few
rounds of the kind. It also draws the sniper scope's view (a clear circle with a reticle in black).
Run it after a model changes:

    python3 assets/items/icons/make_icons.py
"""
import json
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
OUT = os.path.dirname(os.path.abspath(__file__))
W, H, SS = 256, 112, 3  # icon size and supersampling


def mat_mul(a, b):
    return [[sum(a[i][k] * b[k][j] for k in range(4)) for j in range(4)] for i in range(4)]


def trs(pos, rot, scale):
    x, y, z = (math.radians(v) for v in rot)
    rx = [[1, 0, 0, 0], [0, math.cos(x), -math.sin(x), 0], [0, math.sin(x), math.cos(x), 0], [0, 0, 0, 1]]
    ry = [[math.cos(y), 0, math.sin(y), 0], [0, 1, 0, 0], [-math.sin(y), 0, math.cos(y), 0], [0, 0, 0, 1]]
    rz = [[math.cos(z), -math.sin(z), 0, 0], [math.sin(z), math.cos(z), 0, 0], [0, 0, 1, 0], [0, 0, 0, 1]]
    r = mat_mul(ry, mat_mul(rx, rz))
    s = [[scale[0], 0, 0, 0], [0, scale[1], 0, 0], [0, 0, scale[2], 0], [0, 0, 0, 1]]
    m = mat_mul(r, s)
    for i in range(3):
        m[i][3] = pos[i]
    return m


def apply(m, p):
    return [sum(m[i][k] * p[k] for k in range(3)) + m[i][3] for i in range(3)]


def parts(obj, parent, out, keep=lambda name: True):
    if "template" in obj or not keep(obj.get("name", "")):  # the arms, or what the icon leaves out
        return
    scale = obj.get("scale", [1, 1, 1])
    if not isinstance(scale, list):
        scale = [scale] * 3
    m = mat_mul(parent, trs(obj.get("position", [0, 0, 0]), obj.get("rotation", [0, 0, 0]), scale))
    for c in obj.get("components", []):
        if c["type"] == "MeshRenderer":
            out.append((c.get("mesh", "box"), m, c.get("color", [1, 1, 1])))
    for child in obj.get("children", []):
        parts(child, m, out, keep)


def outline(shape, m):
    """The part's side view (z right, y up) as a polygon, with its depth (x) for painting order."""
    pts = []
    if shape in ("cylinder", "capsule"):
        for k in range(24):
            a = 2 * math.pi * k / 24
            for y in (-1, 1):
                pts.append(apply(m, [0.5 * math.cos(a), y, 0.5 * math.sin(a)]))
    elif shape == "sphere":
        for k in range(24):
            a = 2 * math.pi * k / 24
            for b in (-1, 0, 1):
                pts.append(apply(m, [0.5 * math.cos(a) * math.cos(b), 0.5 * math.sin(b), 0.5 * math.sin(a) * math.cos(b)]))
    else:
        pts = [apply(m, [x * 0.5, y * 0.5, z * 0.5]) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    flat = sorted({(round(p[2], 6), round(p[1], 6)) for p in pts})
    hull = convex_hull(flat)
    depth = sum(p[0] for p in pts) / len(pts)
    return hull, depth


def convex_hull(points):
    if len(points) < 3:
        return points
    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])
    lower, upper = [], []
    for p in points:
        while len(lower) >= 2 and cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(points):
        while len(upper) >= 2 and cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]


def inside(poly, x, y):
    n, c = len(poly), False
    for i in range(n):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % n]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            c = not c
    return c


def shade(color, k):
    return [min(1.0, max(0.0, c * k)) for c in color]


def render(polys):
    """polys: (polygon in icon pixels, rgb) back to front. Returns RGBA rows with an outline."""
    w, h = W * SS, H * SS
    rgb = [[None] * w for _ in range(h)]
    for poly, color in polys:
        xs = [p[0] for p in poly]
        ys = [p[1] for p in poly]
        for py in range(max(0, int(min(ys))), min(h, int(max(ys)) + 1)):
            for px in range(max(0, int(min(xs))), min(w, int(max(xs)) + 1)):
                if inside(poly, px + 0.5, py + 0.5):
                    rgb[py][px] = color
    # A dark rim around the silhouette so the icon reads on any background.
    rim = 2 * SS
    solid = [[rgb[y][x] is not None for x in range(w)] for y in range(h)]
    near = [[False] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if solid[y][x]:
                for dy in range(-rim, rim + 1):
                    for dx in (-rim, 0, rim) if abs(dy) != rim else (0,):
                        yy, xx = y + dy, x + dx
                        if 0 <= yy < h and 0 <= xx < w:
                            near[yy][xx] = True
    out = []
    for y in range(H):
        row = []
        for x in range(W):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    yy, xx = y * SS + sy, x * SS + sx
                    c = rgb[yy][xx]
                    if c is not None:
                        px = (*c, 1.0)
                    elif near[yy][xx]:
                        px = (0.05, 0.05, 0.06, 0.9)
                    else:
                        px = (0, 0, 0, 0)
                    for i in range(3):
                        acc[i] += px[i] * px[3]
                    acc[3] += px[3]
            a = acc[3] / (SS * SS)
            if acc[3] > 0:
                row.append(tuple(int(round(acc[i] / acc[3] * 255)) for i in range(3)) + (int(round(a * 255)),))
            else:
                row.append((0, 0, 0, 0))
        out.append(row)
    return out


def write_png(path, rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def fit(shapes, margin=8):
    """Scales side-view polygons (metres) into the icon, flipping y so up is up."""
    zs = [p[0] for poly, _, _ in shapes for p in poly]
    ys = [p[1] for poly, _, _ in shapes for p in poly]
    sx = (W - 2 * margin) / (max(zs) - min(zs))
    sy = (H - 2 * margin) / (max(ys) - min(ys))
    s = min(sx, sy) * SS
    cz, cy = (max(zs) + min(zs)) / 2, (max(ys) + min(ys)) / 2
    polys = []
    for poly, depth, color in sorted(shapes, key=lambda t: t[1]):
        polys.append(([((z - cz) * s + W * SS / 2, (cy - y) * s + H * SS / 2) for z, y in poly], color))
    return polys


def model_icon(template, name, pitch=0.0, keep=lambda name: True):
    with open(os.path.join(ROOT, "templates", "fps", template)) as f:
        root = json.load(f)["root"]
    found = []
    parts(root, trs([0, 0, 0], [pitch, 0, 0], [1, 1, 1]), found, keep)
    shapes = []
    for shape, m, color in found:
        hull, depth = outline(shape, m)
        # Lit from above and the right: upper, nearer parts a little brighter.
        shapes.append((hull, depth, shade(color[:3], 1.25 + 0.4 * depth)))
    write_png(os.path.join(OUT, name + ".png"), render(fit(shapes)))


def ammo_icon(name, case, tip, rounds, length, width):
    """`rounds` cartridges side by side, upright: a case with a tip."""
    shapes = []
    for i in range(rounds):
        x = (i - (rounds - 1) / 2) * width * 1.5
        body = [(x - width / 2, 0), (x + width / 2, 0), (x + width / 2, length * 0.68), (x - width / 2, length * 0.68)]
        point = [(x - width / 2, length * 0.68), (x + width / 2, length * 0.68), (x + width * 0.2, length * 0.95),
                 (x, length), (x - width * 0.2, length * 0.95)]
        shapes.append((body, i, case))
        shapes.append((point, i + 0.5, tip))
    write_png(os.path.join(OUT, name + ".png"), render(fit(shapes, margin=14)))


def scope_overlay(path, size=512):
    """Black outside a clear circle, with thin cross hairs that thicken towards the rim and a red dot."""
    rows = []
    c = (size - 1) / 2
    for y in range(size):
        row = []
        for x in range(size):
            acc = 0.0
            red = 0.0
            for sy in range(SS):
                for sx in range(SS):
                    px, py = x + (sx + 0.5) / SS - 0.5 - c, y + (sy + 0.5) / SS - 0.5 - c
                    r = math.hypot(px, py) / c
                    ax, ay = abs(px) / c, abs(py) / c
                    hair = 0.004 if max(ax, ay) < 0.55 else 0.016
                    line = (ay < hair and ax > 0.03) or (ax < hair and ay > 0.03)
                    if r > 0.96:
                        acc += 1
                    elif r > 0.93:
                        acc += 0.85
                    elif line:
                        acc += 0.95
                    elif r < 0.012:
                        red += 1
            a, rd = acc / (SS * SS), red / (SS * SS)
            if rd > 0:
                row.append((230, 40, 30, int(round(rd * 255))))
            else:
                row.append((0, 0, 0, int(round(a * 255))))
        rows.append(row)
    write_png(path, rows)


if __name__ == "__main__":
    scope_overlay(os.path.join(ROOT, "items", "sprites", "Scope.png"))
    model_icon("Rifle.json", "AK17")
    model_icon("Shotgun.json", "Shotgun")
    model_icon("SniperRifle.json", "Sniper")
    model_icon("BaseballBat.json", "BaseballBat", pitch=-90)
    model_icon("DanceBomb.json", "DanceBomb")
    # Bare hands: the man's fist and cuff, knuckles forward, without the sleeve.
    model_icon("ArmMan.json", "BareHands", pitch=-20, keep=lambda part: part != "ShirtSleeve")
    ammo_icon("RifleAmmo", [0.85, 0.65, 0.25], [0.75, 0.45, 0.2], 3, 0.056, 0.011)
    ammo_icon("ShotgunAmmo", [0.8, 0.15, 0.12], [0.8, 0.65, 0.3], 3, 0.07, 0.02)
    ammo_icon("PistolAmmo", [0.85, 0.65, 0.25], [0.6, 0.6, 0.62], 3, 0.03, 0.009)
    ammo_icon("SniperAmmo", [0.8, 0.62, 0.25], [0.3, 0.3, 0.32], 2, 0.085, 0.013)
