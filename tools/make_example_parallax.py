#!/usr/bin/env python3
"""Draws the tileset picture of the tilemap_parallax example and writes its
map in the Tiled map editor's own format, as if drawn in Tiled: far hills
(parallax factor 0.3 across), near hills (0.6), the ground (an ordinary
layer) and an object layer of clouds (0.15), each cloud one small tile
stretched to the object's size.

    make_example_parallax.py [<folder>]   # default examples/tilemap_parallax/map

The example's resources are then made from them with tools/tiled_import.py,
run from the example's folder:

    cd examples/tilemap_parallax && python3 ../../tools/tiled_import.py map/landscape.tmx resources/landscape

Only Python's standard library is used.
"""
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tiled_import import write_tile_strip  # noqa: E402

T = 32
WIDTH, HEIGHT = 100, 23  # tiles: 3200 x 736 pixels
# Tiles left to right in the tileset: far hill, far hill top, near hill,
# near hill top, earth, grass, cloud.
TILES = 7


def pixel(kind, x, y):
    """RGBA of one pixel of tile `kind`, (0, 0) at the top left."""
    wave = 12 + 4 * math.cos(2 * math.pi * x / T)
    if kind in (0, 1):
        if kind == 1 and y < wave:
            return (0, 0, 0, 0)
        return (128, 142, 190, 255)
    if kind in (2, 3):
        if kind == 3 and y < wave:
            return (0, 0, 0, 0)
        shade = 4 * ((x * 3 + y * 5) % 5)
        return (70 + shade, 132 + shade, 84, 255)
    if kind in (4, 5):
        if kind == 5 and y < 10:
            return (84, 170, 60, 255) if y >= 2 + (x * 7 % 5) // 2 else (0, 0, 0, 0)
        speck = (x * 13 + y * 7) % 17 == 0
        return (96, 66, 40, 255) if speck else (128, 88, 54, 255)
    # a cloud: a soft-edged white ellipse
    d = ((x - 15.5) / 15.5) ** 2 + ((y - 15.5) / 12) ** 2
    if d > 1:
        return (0, 0, 0, 0)
    return (255, 255, 255, 255) if d < 0.8 else (236, 240, 248, 255)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_tile_strip(os.path.join(folder, "tiles.png"), T, TILES, pixel)

    def hills(base, swing, period, body, top):
        def gid(r, c):
            height = base + round(swing * math.sin(c / period) + swing / 2 * math.sin(c / (period / 2.7)))
            first = HEIGHT - height
            return 0 if r < first else (top if r == first else body)
        return gid

    def ground(r, c):
        height = 3 + (2 if 30 <= c % 40 < 34 else 0)
        first = HEIGHT - height
        return 0 if r < first else (6 if r == first else 5)

    def csv(fn):
        return ",\n".join(",".join(str(fn(r, c)) for c in range(WIDTH)) for r in range(HEIGHT))

    def layer(lid, name, fn, factor):
        return (' <layer id="%d" name="%s" width="%d" height="%d" parallaxx="%g">\n'
                '  <data encoding="csv">\n%s\n</data>\n </layer>\n'
                % (lid, name, WIDTH, HEIGHT, factor, csv(fn)))

    clouds = []
    for i in range(12):
        w = (3 + i % 3) * T
        x, y = 150 + i * 260, 100 + (i * 53) % 140
        clouds.append('  <object id="%d" name="cloud" gid="7" x="%d" y="%d" width="%d" height="%d"/>\n'
                      % (i + 1, x, y, w, w // 2))

    tmx = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" '
        'width="%d" height="%d" tilewidth="%d" tileheight="%d" infinite="0" backgroundcolor="#9cc4e8" '
        'nextlayerid="5" nextobjectid="%d">\n' % (WIDTH, HEIGHT, T, T, len(clouds) + 1) +
        ' <tileset firstgid="1" name="landscape" tilewidth="%d" tileheight="%d" tilecount="%d" columns="%d">\n'
        % (T, T, TILES, TILES) +
        '  <image source="tiles.png" width="%d" height="%d"/>\n' % (T * TILES, T) +
        ' </tileset>\n' +
        ' <objectgroup id="4" name="clouds" parallaxx="0.15">\n'
        # Camera layer 2, under the maps (on 3): sprites would cover them.
        '  <properties>\n   <property name="layer" type="int" value="2"/>\n  </properties>\n' +
        "".join(clouds) + ' </objectgroup>\n' +
        layer(1, "far hills", hills(11, 3, 5.0, 1, 2), 0.3) +
        layer(2, "near hills", hills(7, 2, 3.0, 3, 4), 0.6) +
        layer(3, "ground", ground, 1) +
        '</map>\n')
    with open(os.path.join(folder, "landscape.tmx"), "w") as f:
        f.write(tmx)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/tilemap_parallax/map")
