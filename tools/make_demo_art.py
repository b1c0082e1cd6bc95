#!/usr/bin/env python3
"""Draws the demo's pictures into demo/art/ as small RGBA PNG files.

The art is simple geometry drawn with 4 x 4 supersampling, so the files can
be made again exactly on any machine with a plain Python 3 (no imaging
library). tools/pack-demo-art.sh packs them into the demo's atlas.
"""
import math
import os
import struct
import sys
import zlib

SAMPLES = 4


def write_png(path, width, height, pixels):
    """pixels: rows top first, each a list of (r, g, b, a) in 0..255."""
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def render(width, height, shade, scale):
    """shade(x, y) -> (r, g, b, a) floats 0..1 or None, at a point with y up
    and the origin at the centre, in the shape's own units (`scale` pixels
    each); averaged over samples."""
    rows = []
    for py in range(height):
        row = []
        for px in range(width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    x = px + (sx + 0.5) / SAMPLES - width / 2
                    y = height / 2 - (py + (sy + 0.5) / SAMPLES)
                    c = shade(x / scale, y / scale)
                    if c:
                        a = c[3]
                        acc[0] += c[0] * a
                        acc[1] += c[1] * a
                        acc[2] += c[2] * a
                        acc[3] += a
            n = SAMPLES * SAMPLES
            a = acc[3] / n
            if a > 0:
                rgb = [acc[k] / acc[3] for k in range(3)]
            else:
                rgb = [0, 0, 0]
            row.append(tuple(int(round(255 * v)) for v in rgb + [a]))
        rows.append(row)
    return rows


def inside_polygon(x, y, points):
    hit = False
    j = len(points) - 1
    for i, (xi, yi) in enumerate(points):
        xj, yj = points[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


def ship(x, y):
    # Points right (angle 0): a dart with a cockpit and an engine glow.
    body = [(14, 0), (-11, 11), (-6, 0), (-11, -11)]
    if inside_polygon(x, y, body):
        if (x - 3) ** 2 + y ** 2 < 9:
            return (0.35, 0.85, 1.0, 1)
        inner = [(10, 0), (-8, 8), (-4, 0), (-8, -8)]
        return (0.93, 0.95, 1.0, 1) if inside_polygon(x, y, inner) else (0.2, 0.3, 0.55, 1)
    if -15 < x < -6 and abs(y) < 3 - (x + 6) * 0.2:
        return (1.0, 0.6, 0.1, 0.9)
    return None


def rock(x, y):
    r = math.hypot(x, y)
    a = math.atan2(y, x)
    edge = 13 + 1.8 * math.sin(3 * a) + 1.2 * math.cos(5 * a + 1)
    if r > edge:
        return None
    if r > edge - 1.6:
        return (0.25, 0.22, 0.2, 1)
    for cx, cy, cr in ((4, 3, 3), (-5, -2, 2.5), (1, -6, 2)):
        if math.hypot(x - cx, y - cy) < cr:
            return (0.42, 0.38, 0.34, 1)
    light = 0.55 + 0.15 * (x - y) / 13
    return (light, light * 0.93, light * 0.85, 1)


def coin(x, y):
    r = math.hypot(x, y)
    if r > 11:
        return None
    if r > 9.5:
        return (0.7, 0.45, 0.05, 1)
    if abs(x) < 2 and abs(y) < 6:
        return (1.0, 0.95, 0.6, 1)
    return (1.0, 0.8, 0.15, 1)


def star(x, y):
    a = math.atan2(y, x)
    r = math.hypot(x, y)
    edge = 3 + 4.5 * abs(math.cos(2.5 * a)) ** 3
    if r > edge:
        return None
    return (1.0, 1.0, 0.85, 1) if r < 2.5 else (1.0, 0.85, 0.3, 1)


def spark(x, y):
    r = math.hypot(x, y)
    if r > 7.5:
        return None
    return (1, 1, 1, max(0.0, min(1.0, 1.2 - r / 7.5)))


# name: (width, height, shape, pixels per shape unit)
PICTURES = {
    "ship": (48, 48, ship, 1.5),
    "rock": (48, 48, rock, 1.5),
    "coin": (36, 36, coin, 1.5),
    "star": (16, 16, star, 1.0),
    "spark": (16, 16, spark, 1.0),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "demo", "art")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, shade, scale) in sorted(PICTURES.items()):
        write_png(os.path.join(out, name + ".png"), w, h, render(w, h, shade, scale))


if __name__ == "__main__":
    main()
