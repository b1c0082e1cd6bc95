#!/usr/bin/env python3
"""Draws the demo's walking figure: limb pictures and a Spriter SCML file.

    make_demo_walker.py <folder>

Writes <folder>/walker.scml and its pictures under <folder>/parts/. A hip
bone carries the torso (with the head on a neck bone), two thighs with
shins and two upper arms with forearms; one looping "walk" of 800 ms swings
the legs and arms in opposite phase, keyed every 200 ms. tools/scml_import.py
turns it into the engine's animation file and packs its atlas.
"""
import math
import os
import sys

from make_demo_art import write_png

# name: (width, height, colour)
PARTS = {
    "torso": (14, 34, (70, 110, 200)),
    "head": (18, 18, (240, 200, 160)),
    "thigh": (9, 24, (60, 60, 80)),
    "shin": (8, 24, (50, 50, 70)),
    "upperarm": (7, 18, (70, 110, 200)),
    "forearm": (6, 17, (240, 200, 160)),
}


def rectangle(w, h, colour):
    rows = []
    for y in range(h):
        edge = y in (0, h - 1)
        row = []
        for x in range(w):
            shade = 0.75 if edge or x in (0, w - 1) else 1.0
            row.append(tuple(int(c * shade) for c in colour) + (255,))
        rows.append(row)
    return rows


# Bones: name, parent, x, y (in the parent's frame), angle in degrees per
# key (5 keys: 0, 200, 400, 600, 800 ms). Legs and arms hang down (-90
# degrees) and swing about that.
SWING = [25, 0, -25, 0, 25]


def bones():
    back = [-s for s in SWING]
    knee = [5, 30, 5, 0, 5]
    knee_back = [5, 0, 5, 30, 5]
    return [
        ("hip", None, 0, 50, [0, 0, 0, 0, 0], [0, 2, 0, 2, 0]),
        ("spine", "hip", 0, 0, [90] * 5, None),
        ("neck", "spine", 34, 0, [0] * 5, None),
        ("thigh_l", "hip", 0, 0, [-90 + s for s in SWING], None),
        ("shin_l", "thigh_l", 24, 0, knee, None),
        ("thigh_r", "hip", 0, 0, [-90 + s for s in back], None),
        ("shin_r", "thigh_r", 24, 0, knee_back, None),
        ("arm_l", "spine", 30, 0, [180 + s for s in back], None),
        ("forearm_l", "arm_l", 18, 0, [-20] * 5, None),
        ("arm_r", "spine", 30, 0, [180 + s for s in SWING], None),
        ("forearm_r", "arm_r", 18, 0, [-20] * 5, None),
    ]


# Images: picture, bone, z order (back to front). Each hangs along its
# bone: pivot at the middle of its left edge turned so the bone's x runs
# along the picture's height.
IMAGES = [
    ("upperarm", "arm_r", 0), ("forearm", "forearm_r", 1),
    ("thigh", "thigh_r", 2), ("shin", "shin_r", 3),
    ("torso", "spine", 4), ("head", "neck", 5),
    ("thigh", "thigh_l", 6), ("shin", "shin_l", 7),
    ("upperarm", "arm_l", 8), ("forearm", "forearm_l", 9),
]

TIMES = [0, 200, 400, 600, 800]


def write_scml(path):
    files = sorted(PARTS)
    file_id = {name: i for i, name in enumerate(files)}
    bone_list = bones()
    bone_index = {b[0]: i for i, b in enumerate(bone_list)}
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<spriter_data scml_version="1.0" generator="BrashMonkey Spriter" generator_version="r11">',
             '    <folder id="0" name="parts">']
    for name in files:
        w, h, _ = PARTS[name]
        lines.append('        <file id="%d" name="parts/%s.png" width="%d" height="%d" pivot_x="0" pivot_y="0.5"/>'
                     % (file_id[name], name, w, h))
    lines.append('    </folder>')
    lines.append('    <entity id="0" name="walker">')
    lines.append('        <animation id="0" name="walk" length="800" interval="100">')
    lines.append('            <mainline>')
    # Timelines: images first (0..9), then bones.
    bone_timeline = {b[0]: len(IMAGES) + i for i, b in enumerate(bone_list)}
    for k, t in enumerate(TIMES[:-1]):
        lines.append('                <key id="%d" time="%d">' % (k, t))
        for i, b in enumerate(bone_list):
            parent = '' if b[1] is None else ' parent="%d"' % bone_index[b[1]]
            lines.append('                    <bone_ref id="%d"%s timeline="%d" key="%d"/>'
                         % (i, parent, bone_timeline[b[0]], k))
        for i, (_, bone, z) in enumerate(IMAGES):
            lines.append('                    <object_ref id="%d" parent="%d" timeline="%d" key="%d" z_index="%d"/>'
                         % (i, bone_index[bone], i, k, z))
        lines.append('                </key>')
    lines.append('            </mainline>')
    for i, (picture, _, _) in enumerate(IMAGES):
        lines.append('            <timeline id="%d" name="%s_%d">' % (i, picture, i))
        for k, t in enumerate(TIMES[:-1]):
            # Along the bone: the picture's height runs along the bone's x.
            lines.append('                <key id="%d" time="%d" spin="0"><object folder="0" file="%d" '
                         'x="0" y="0" angle="90" pivot_x="0.5" pivot_y="1"/></key>'
                         % (k, t, file_id[picture]))
        lines.append('            </timeline>')
    for i, (name, _, x, y, angles, lift) in enumerate(bone_list):
        lines.append('            <timeline id="%d" name="%s" object_type="bone">' % (bone_timeline[name], name))
        for k, t in enumerate(TIMES[:-1]):
            a, b = angles[k] % 360, angles[k + 1] % 360
            # Turn the short way to the next key.
            spin = 1 if (b - a) % 360 <= 180 else -1
            dy = lift[k] if lift else 0
            lines.append('                <key id="%d" time="%d" spin="%d"><bone x="%g" y="%g" angle="%g"/></key>'
                         % (k, t, spin, x, y + dy, a))
        lines.append('            </timeline>')
    lines.append('        </animation>')
    lines.append('    </entity>')
    lines.append('</spriter_data>')
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def main(folder):
    os.makedirs(os.path.join(folder, "parts"), exist_ok=True)
    for name, (w, h, colour) in PARTS.items():
        write_png(os.path.join(folder, "parts", name + ".png"), w, h, rectangle(w, h, colour))
    write_scml(os.path.join(folder, "walker.scml"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "demo/art/walker"))
