#!/usr/bin/env python3
"""Writes the pictures of the benchmark game folder (bench/games/zinder):
the same texels bench/games/love draws itself with mapPixel.

  bunny.png  26 x 37: a bunny-ish shape, opaque body, transparent corners
  speck.png  3 x 4: opaque, darker top and bottom rows
  dot.png    16 x 16: every channel 200
  tile.png   16 x 16: a chequer of two greys, for the tile map
  spark.png  4 x 4: orange, its four middle texels opaque, the rest half
"""
import os
import struct
import sys
import zlib


def png(path, w, h, pixel):
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(w)) for y in range(h))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(rows, 9)))
        f.write(chunk(b"IEND", b""))


def bunny(x, y):
    ear = y < 12 and 3 < x % 13 < 9
    dx, dy = x - 13, y - 24
    body = y >= 12 and dx * dx * 144 + dy * dy * 169 <= 144 * 169
    return (240, 240, 235, 255) if ear or body else (240, 0, 0, 0)


def speck(x, y):
    return (200, 80, 40, 255) if y in (0, 3) else (250, 200, 60, 255)


def tile(x, y):
    v = 90 if (x // 4 + y // 4) % 2 else 160
    return (v, v, v, 255)


def spark(x, y):
    return (255, 180, 60, 255 if 0 < x < 3 and 0 < y < 3 else 120)


out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "zinder", "resources")
png(os.path.join(out, "bunny.png"), 26, 37, bunny)
png(os.path.join(out, "speck.png"), 3, 4, speck)
png(os.path.join(out, "dot.png"), 16, 16, lambda x, y: (200, 200, 200, 200))
png(os.path.join(out, "tile.png"), 16, 16, tile)
png(os.path.join(out, "spark.png"), 4, 4, spark)
