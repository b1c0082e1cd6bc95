#!/usr/bin/env python3
"""Draws the plain shapes the examples tint and stretch into any size:

    square.png  16 x 16, white
    disc.png    64 x 64, a white disc with a grey spoke from its centre to
                its right edge, so that a rolling ball shows its turn
    triangle.png  64 x 64, white, its apex at the top middle

    make_example_art.py OUT_FOLDER

tools/make-example-art.sh packs them into the examples' atlases.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_demo_art import render, write_png  # noqa: E402


def square(x, y):
    return (1, 1, 1, 1)


def disc(x, y):
    if x * x + y * y > 1:
        return None
    if x > 0.15 and abs(y) < 0.08:
        return (0.55, 0.55, 0.55, 1)
    return (1, 1, 1, 1)


def triangle(x, y):
    # x and y in -1..1; the base along the bottom edge.
    if y < -1 or y > 1 or abs(x) > (1 - y) / 2:
        return None
    return (1, 1, 1, 1)


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_png(os.path.join(out, "square.png"), 16, 16, render(16, 16, square, 8))
    write_png(os.path.join(out, "disc.png"), 64, 64, render(64, 64, disc, 31.5))
    write_png(os.path.join(out, "triangle.png"), 64, 64, render(64, 64, triangle, 32))


if __name__ == "__main__":
    main()
