#!/usr/bin/env python3
"""Draws the demo room's tileset picture and writes its map in the Tiled
map editor's JSON format (demo/art/tiles_room/), which tools/tiled_import.py
turns into demo/resources/tiles_room.map with its atlas. Both the art and the
imported files are checked in; run tools/pack-demo-art.sh after changing
this script.

    make_tiles_room.py <folder>
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tiled_import import write_png  # noqa: E402

T = 16
# Tile pictures, left to right in the tileset: floor, floor with a crack,
# wall, wall with a lamp niche.
TILES = 4
W, H = 20, 12

# The room, top row first: '#' wall, '+' wall with a niche, '.' floor,
# ',' cracked floor.
ROOM = [
    "########+###########",
    "#........#.........#",
    "#..,.....#....,....#",
    "#...##.........##..#",
    "#...##.........##..#",
    "#.......,..........#",
    "#........####......#",
    "#..,...............#",
    "#....##.....#...,..#",
    "#....##.....#......#",
    "#...........#......#",
    "##########+#########",
]


def pixel(kind, x, y):
    """RGBA of one pixel of tile `kind`."""
    if kind in (0, 1):  # floor: warm stone slabs with a dark joint
        joint = x == 0 or y == 0
        shade = 96 + ((x * 7 + y * 13) % 9)
        r, g, b = (shade, shade - 10, shade - 24) if not joint else (60, 52, 44)
        if kind == 1 and (x - y == 3 or x - y == 4) and 3 < x < 13:
            r, g, b = 50, 44, 38
        return (r, g, b, 255)
    # wall: blue-grey bricks
    row = y // 4
    joint = y % 4 == 0 or (x + (row % 2) * 4) % 8 == 0
    r, g, b = (70, 76, 96) if not joint else (40, 42, 54)
    if kind == 3 and 5 <= x <= 10 and 5 <= y <= 11:
        r, g, b = (255, 214, 120) if 6 <= x <= 9 and 6 <= y <= 10 else (30, 30, 36)
    return (r, g, b, 255)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    rows = []
    for y in range(T):
        row = bytearray()
        for kind in range(TILES):
            for x in range(T):
                row += bytes(pixel(kind, x, y))
        rows.append(bytes(row))
    write_png(os.path.join(folder, "tiles.png"), T * TILES, T, rows)

    gid = {".": 1, ",": 2, "#": 3, "+": 4}
    floor = [{"name": "walk", "type": "bool", "value": True}]
    wall = [{"name": "wall", "type": "bool", "value": True}]
    doc = {
        "type": "map", "version": "1.10", "orientation": "orthogonal", "renderorder": "right-down",
        "width": W, "height": H, "tilewidth": T, "tileheight": T, "infinite": False,
        "layers": [{"type": "tilelayer", "name": "room", "width": W, "height": H, "x": 0, "y": 0,
                    "opacity": 1, "visible": True, "id": 1,
                    "data": [gid[c] for line in ROOM for c in line]}],
        "tilesets": [{"firstgid": 1, "name": "room", "image": "tiles.png", "imagewidth": T * TILES,
                      "imageheight": T, "tilewidth": T, "tileheight": T, "columns": TILES,
                      "tilecount": TILES, "margin": 0, "spacing": 0,
                      "tiles": [{"id": 0, "properties": floor}, {"id": 1, "properties": floor},
                                {"id": 2, "properties": wall},
                                {"id": 3, "properties": wall + [{"name": "flags", "type": "int",
                                                                 "value": 256}]}]}],
    }
    with open(os.path.join(folder, "tiles_room.json"), "w") as f:
        json.dump(doc, f, indent=1)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "demo/art/tiles_room")
