#!/usr/bin/env python3
"""Draws the tileset picture of the tilemap_and_paths example and writes its
map in the Tiled map editor's JSON format, as if drawn in Tiled:

    make_example_tiles.py [<folder>]      # default examples/tilemap_and_paths/map

The example's resources are then made from them with tools/tiled_import.py
(run from the example's folder, so the atlas name is relative to it):

    cd examples/tilemap_and_paths && python3 ../../tools/tiled_import.py \\
        --atlas-name resources/room_tiles map/room.json resources/room.map resources/room_tiles

Only Python's standard library is used.
"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tiled_import import write_png  # noqa: E402

T = 32
# Tiles left to right in the tileset: floor, mossy floor, wall, wall top
# (a wall with floor above it; the same flags, another picture).
TILES = 4

# The room, top row first: '#' wall, '.' floor, ',' mossy floor. 40 x 22
# tiles of 32 pixels fill a 1280 x 720 window but for a strip at the top.
ROOM = [
    "########################################",
    "#..........#...........,,,.............#",
    "#..........#............,..............#",
    "#...,,.....#.......########....#########",
    "#....,.....#..............#............#",
    "#..........#..............#............#",
    "#.....######......,,......#....,,......#",
    "#.................,,...........,.......#",
    "#.........................#............#",
    "#######.....###########...#####....#####",
    "#.....#.........,.....#...#............#",
    "#.....#...............#...#............#",
    "#..,..#....#####......#........######..#",
    "#.....#........#......#........#.......#",
    "#..............#..........,,...#...,...#",
    "#.....#........#..........,....#.......#",
    "#######....,...############....#...#####",
    "#..........,,.........#............#...#",
    "#.....................#......,.........#",
    "#........#####........#...........,,...#",
    "#.....................#................#",
    "########################################",
]


def pixel(kind, x, y):
    """RGBA of one pixel of tile `kind`, (0, 0) at the top left."""
    if kind in (0, 1):  # floor: sandy slabs with dark joints
        joint = x % 16 == 0 or y % 16 == 0
        shade = 150 + ((x * 7 + y * 13) % 11)
        r, g, b = (shade, shade - 14, shade - 40) if not joint else (110, 98, 74)
        if kind == 1 and ((x * 5 + y * 3) % 7 == 0 or (x + 2 * y) % 11 == 0) and not joint:
            r, g, b = 96, 132, 70  # moss
        return (r, g, b, 255)
    # wall: slate bricks, 8 pixels high, every other row shifted
    row = y // 8
    joint = y % 8 == 0 or (x + (row % 2) * 8) % 16 == 0
    r, g, b = (72, 80, 104) if not joint else (42, 44, 58)
    if kind == 3 and y < 6:  # the lit top edge of a wall seen from the floor above
        r, g, b = (116, 126, 152) if y < 4 else (42, 44, 58)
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

    def gid(r, c):
        ch = ROOM[r][c]
        if ch == "#":
            above = ROOM[r - 1][c] if r > 0 else "#"
            return 4 if above != "#" else 3
        return 2 if ch == "," else 1

    floor = [{"name": "walk", "type": "bool", "value": True}]
    wall = [{"name": "wall", "type": "bool", "value": True}]
    width, height = len(ROOM[0]), len(ROOM)
    doc = {
        "type": "map", "version": "1.10", "orientation": "orthogonal", "renderorder": "right-down",
        "width": width, "height": height, "tilewidth": T, "tileheight": T, "infinite": False,
        "layers": [{"type": "tilelayer", "name": "room", "width": width, "height": height,
                    "x": 0, "y": 0, "opacity": 1, "visible": True, "id": 1,
                    "data": [gid(r, c) for r in range(height) for c in range(width)]}],
        "tilesets": [{"firstgid": 1, "name": "room", "image": "tiles.png", "imagewidth": T * TILES,
                      "imageheight": T, "tilewidth": T, "tileheight": T, "columns": TILES,
                      "tilecount": TILES, "margin": 0, "spacing": 0,
                      "tiles": [{"id": 0, "properties": floor}, {"id": 1, "properties": floor},
                                {"id": 2, "properties": wall}, {"id": 3, "properties": wall}]}],
    }
    with open(os.path.join(folder, "room.json"), "w") as f:
        json.dump(doc, f)
        f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/tilemap_and_paths/map")
