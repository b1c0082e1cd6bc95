#!/usr/bin/env python3
"""Draws the demo room's tileset picture and writes its map in the Tiled
map editor's own format (demo/art/tiles_room/tiles_room.tmx): a floor
layer, a wall layer above it (the lower niche is the upper one's tile
flipped upside down) and an object layer placing the lamp and the
creatures. tools/tiled_import.py turns it into demo/resources/room_map.lua
with its tile maps and atlas. Both the art and the imported files are
checked in; run tools/pack-demo-art.sh after changing this script.

    make_tiles_room.py <folder>
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tiled_import import write_tile_strip  # noqa: E402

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
    write_tile_strip(os.path.join(folder, "tiles.png"), T, TILES, pixel)

    # Floor under every cell; walls on a layer of their own.
    floor_gid = {".": 1, ",": 2}
    wall_gid = {"#": 3, "+": 4}
    flip_v = 0x40000000
    floor = [[floor_gid.get(c, 1) for c in line] for line in ROOM]
    walls = [[wall_gid.get(c, 0) for c in line] for line in ROOM]
    # The bottom wall's niche is the top one's picture upside down.
    walls[H - 1] = [g | flip_v if g == 4 else g for g in walls[H - 1]]

    def csv(cells):
        return ",\n".join(",".join(str(g) for g in row) for row in cells)

    def point(oid, name, kind, tile_x, tile_y):
        # Tiled's y runs down from the map's top edge.
        return ('  <object id="%d" name="%s" type="%s" x="%d" y="%d">\n   <point/>\n  </object>\n'
                % (oid, name, kind, tile_x * T + T // 2, tile_y * T + T // 2))

    objects = "".join([
        point(1, "lamp", "lamp", 10, 5),
        point(2, "walker1", "walker", 1, 1),
        point(3, "walker2", "walker", W - 2, 1),
        point(4, "walker3", "walker", 1, H - 2),
        point(5, "walker4", "walker", W - 2, H - 2),
        point(6, "hunter", "hunter", W // 2, H // 2),
    ])
    tmx = f"""<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" tiledversion="1.8.2" orientation="orthogonal" renderorder="right-down" width="{W}" height="{H}" tilewidth="{T}" tileheight="{T}" infinite="0" nextlayerid="4" nextobjectid="7">
 <tileset firstgid="1" name="room" tilewidth="{T}" tileheight="{T}" tilecount="{TILES}" columns="{TILES}">
  <image source="tiles.png" width="{T * TILES}" height="{T}"/>
  <tile id="0">
   <properties>
    <property name="walk" type="bool" value="true"/>
   </properties>
  </tile>
  <tile id="1">
   <properties>
    <property name="walk" type="bool" value="true"/>
   </properties>
  </tile>
  <tile id="2">
   <properties>
    <property name="wall" type="bool" value="true"/>
   </properties>
  </tile>
  <tile id="3">
   <properties>
    <property name="flags" type="int" value="256"/>
    <property name="wall" type="bool" value="true"/>
   </properties>
  </tile>
 </tileset>
 <layer id="1" name="floor" width="{W}" height="{H}">
  <data encoding="csv">
{csv(floor)}
</data>
 </layer>
 <layer id="2" name="walls" width="{W}" height="{H}">
  <data encoding="csv">
{csv(walls)}
</data>
 </layer>
 <objectgroup id="3" name="spawns">
{objects} </objectgroup>
</map>
"""
    with open(os.path.join(folder, "tiles_room.tmx"), "w") as f:
        f.write(tmx)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "demo/art/tiles_room")
