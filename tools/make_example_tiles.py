#!/usr/bin/env python3
"""Draws the tileset picture of the tilemap_and_paths example and writes its
map in the Tiled map editor's own format, as if drawn in Tiled: a floor
layer, a wall layer (a wall's lit edge, upside down, where floor lies
below it), a layer of animated torches and an object layer with the ship's
start and its first goal.

    make_example_tiles.py [<folder>]      # default examples/tilemap_and_paths/map

The example's resources are then made from them with tools/tiled_import.py
(run from the example's folder, so the names the files use are relative to
it):

    cd examples/tilemap_and_paths && python3 ../../tools/tiled_import.py map/room.tmx resources/room

Only Python's standard library is used.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tiled_import import write_tile_strip  # noqa: E402

T = 32
# Tiles left to right in the tileset: floor, mossy floor, wall, wall top
# (a wall with floor above it; the same flags, another picture), and two
# frames of a torch's flame.
TILES = 6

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
    if kind in (4, 5):  # a flame on a transparent ground, two frames
        dx, dy = x - 16, y - (18 if kind == 4 else 17)
        width = 6 - abs(dy) * 0.4 if dy < 0 else 6 - dy
        if abs(dx) < width and -12 < dy < 6:
            return (255, 220, 90, 255) if abs(dx) < width / 2 else (240, 120, 30, 255)
        return (0, 0, 0, 0)
    if kind == 3 and y < 6:  # the lit top edge of a wall seen from the floor above
        r, g, b = (116, 126, 152) if y < 4 else (42, 44, 58)
    return (r, g, b, 255)


def main(folder):
    os.makedirs(folder, exist_ok=True)
    write_tile_strip(os.path.join(folder, "tiles.png"), T, TILES, pixel)

    width, height = len(ROOM[0]), len(ROOM)
    flip_v = 0x40000000

    def floor_gid(r, c):
        return 2 if ROOM[r][c] == "," else 1

    def wall_gid(r, c):
        if ROOM[r][c] != "#":
            return 0
        above = ROOM[r - 1][c] if r > 0 else "#"
        below = ROOM[r + 1][c] if r + 1 < height else "#"
        if above != "#":
            return 4
        if below != "#":
            return 4 | flip_v  # the lit edge, upside down, facing the floor below
        return 3

    torches = [(1, 5), (1, 30), (10, 20), (17, 3), (20, 35)]

    def torch_gid(r, c):
        return 5 if (r, c) in torches else 0

    def csv(fn):
        return ",\n".join(",".join(str(fn(r, c)) for c in range(width)) for r in range(height))

    def layer(lid, name, fn):
        return (' <layer id="%d" name="%s" width="%d" height="%d">\n  <data encoding="csv">\n%s\n</data>\n'
                ' </layer>\n' % (lid, name, width, height, csv(fn)))

    def point(oid, name, col, row):
        return ('  <object id="%d" name="%s" x="%d" y="%d">\n   <point/>\n  </object>\n'
                % (oid, name, col * T + T // 2, row * T + T // 2))

    walk = '<properties><property name="walk" type="bool" value="true"/></properties>'
    wall = '<properties><property name="wall" type="bool" value="true"/></properties>'
    tmx = (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        '<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" '
        'width="%d" height="%d" tilewidth="%d" tileheight="%d" infinite="0" nextlayerid="5" nextobjectid="3">\n'
        % (width, height, T, T) +
        ' <tileset firstgid="1" name="room" tilewidth="%d" tileheight="%d" tilecount="%d" columns="%d">\n'
        % (T, T, TILES, TILES) +
        '  <image source="tiles.png" width="%d" height="%d"/>\n' % (T * TILES, T) +
        '  <tile id="0">%s</tile>\n  <tile id="1">%s</tile>\n' % (walk, walk) +
        '  <tile id="2">%s</tile>\n  <tile id="3">%s</tile>\n' % (wall, wall) +
        '  <tile id="4">\n   <animation>\n    <frame tileid="4" duration="180"/>\n'
        '    <frame tileid="5" duration="180"/>\n   </animation>\n  </tile>\n'
        ' </tileset>\n' +
        layer(1, "floor", floor_gid) + layer(2, "walls", wall_gid) + layer(3, "torches", torch_gid) +
        ' <objectgroup id="4" name="places">\n' +
        point(1, "start", 2, 19) + point(2, "first goal", 37, 1) +
        ' </objectgroup>\n</map>\n')
    with open(os.path.join(folder, "room.tmx"), "w") as f:
        f.write(tmx)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples/tilemap_and_paths/map")
