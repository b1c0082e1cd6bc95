#!/usr/bin/env python3
"""Draws the pictures of the examples that have art of their own, one PNG
per picture, into each example's art/ folder; the packer then makes the
example's atlas from that folder:

    make_example_light_art.py               # writes examples/*/art/*.png
    build/release/atlas_packer examples/light_and_shadows/art \\
        examples/light_and_shadows/resources/pictures

Only Python's standard library is used.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tiled_import import write_png  # noqa: E402


def draw(path, w, h, pixel):
    """Writes a w x h picture; pixel(x, y) gives RGBA with (0, 0) at the top left."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    rows = [b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h)]
    write_png(path, w, h, rows)


def crate(x, y, size=64):
    """A wooden crate seen from above: a frame, planks and a cross brace."""
    edge = min(x, y, size - 1 - x, size - 1 - y)
    if edge < 2:
        return (58, 36, 20, 255)
    if edge < 8:
        return (150, 98, 52, 255) if edge > 2 else (112, 72, 38, 255)
    # the brace along both diagonals
    if abs(x - y) < 5 or abs(x + y - (size - 1)) < 5:
        return (164, 110, 60, 255) if abs(x - y) > 1 and abs(x + y - (size - 1)) > 1 else (120, 78, 40, 255)
    plank = (y - 8) // 12
    shade = 124 + (plank % 2) * 12 + ((x * 3 + plank * 7) % 5) * 2
    if (y - 8) % 12 == 0:
        return (84, 54, 28, 255)
    return (shade, int(shade * 0.64), int(shade * 0.34), 255)


def lamp(x, y, size=16):
    """A round bulb, white at its centre, yellow at its rim, soft-edged."""
    r = ((x + 0.5 - size / 2) ** 2 + (y + 0.5 - size / 2) ** 2) ** 0.5 / (size / 2)
    if r >= 1:
        return (0, 0, 0, 0)
    return (255, 255 - int(40 * r), 255 - int(200 * r), int(255 * min(1, (1 - r) * 3)))


def main(root):
    art = os.path.join(root, "light_and_shadows", "art")
    draw(os.path.join(art, "crate.png"), 64, 64, crate)
    draw(os.path.join(art, "lamp.png"), 16, 16, lamp)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "examples")
