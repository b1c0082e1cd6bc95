#!/usr/bin/env python3
"""tiled_import: converts a map from the Tiled map editor's JSON format into
the engine's tile-map file, packing the pictures of the tiles it uses into
one sprite atlas with the engine's atlas packer.

    tiled_import.py [--packer PATH] [--atlas-name NAME] <map.json> <out.map> <atlas>

<atlas> is the path the atlas is written to, without extension: <atlas>.png
and <atlas>.dat. The map's spec records name the atlas as --atlas-name (by
default <atlas> as given), which is the name the game loads it by, relative
to the game's working directory.

Supported: orthogonal maps with one tile layer (JSON array data, or base64
without compression), embedded or external (.json/.tsj) tilesets made of one
image (margin, spacing, columns) or of separate images. Each distinct tile
used becomes one spec, its entry named "t<gid>"; an empty cell becomes a
spec without a picture and no flags. Tile properties become the flag word:

    wall (bool)  1     edges between wall and non-wall tiles block light
    draw (bool)  2     drawn; true unless the property says false
    walk (bool)  4     may be entered by the path finder
    flags (int)        ORed in as it stands (bits for the game's own use)

Tiled numbers rows from the top; the engine from the bottom, so rows are
turned over. Flipped or rotated tiles are drawn unflipped (with a warning).
Only Python's standard library is used: PNG files are read and written here,
8-bit RGB, RGBA, grey, grey+alpha and palette images, not interlaced.
"""
import argparse
import base64
import json
import os
import struct
import subprocess
import sys
import tempfile
import zlib

import packer_path

FLIP_BITS = 0xE0000000
NAME_SIZE = 32


class ImportError_(Exception):
    pass


# ---------------------------------------------------------------------------
# PNG


def read_png(path):
    """(width, height, rows of RGBA bytes, top row first)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ImportError_("%s is not a PNG file" % path)
    pos, idat, palette, trns, header = 8, [], None, None, None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length:
            raise ImportError_("%s ends inside a chunk" % path)
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
    if not header:
        raise ImportError_("%s has no header" % path)
    w, h, depth, ctype, _, _, interlace = header
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}.get(ctype)
    if depth != 8 or channels is None or interlace:
        raise ImportError_("%s: only 8-bit, non-interlaced PNG pictures are read" % path)
    raw = zlib.decompress(b"".join(idat))
    stride = w * channels
    rows, prev = [], bytearray(stride)
    for y in range(h):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        prev = line
        rgba = bytearray()
        for x in range(w):
            px = line[x * channels:(x + 1) * channels]
            if ctype == 0:
                rgba += bytes((px[0], px[0], px[0], 255))
            elif ctype == 2:
                rgba += bytes((px[0], px[1], px[2], 255))
            elif ctype == 3:
                k = px[0]
                alpha = trns[k] if trns and k < len(trns) else 255
                rgba += bytes(palette[3 * k:3 * k + 3]) + bytes((alpha,))
            elif ctype == 4:
                rgba += bytes((px[0], px[0], px[0], px[1]))
            else:
                rgba += bytes(px)
        rows.append(bytes(rgba))
    return w, h, rows


def write_png(path, w, h, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


# ---------------------------------------------------------------------------
# Tiled


def tile_flags(properties):
    flags, draw = 0, True
    for p in properties or []:
        name, value = p.get("name"), p.get("value")
        if name == "wall" and value:
            flags |= 1
        elif name == "draw":
            draw = bool(value)
        elif name == "walk" and value:
            flags |= 4
        elif name == "flags":
            if not isinstance(value, int) or not 0 <= value <= 0xFFFF:
                raise ImportError_("tile property flags must be an integer in 0 to 65535, got %r" % value)
            flags |= value
    return flags | (2 if draw else 0)


def load_tilesets(doc, base):
    sets = []
    for ts in doc.get("tilesets", []):
        first = ts["firstgid"]
        if "source" in ts:
            path = os.path.join(base, ts["source"])
            if not path.endswith((".json", ".tsj")):
                raise ImportError_("external tileset %s: only JSON tilesets are read" % ts["source"])
            with open(path) as f:
                ts = json.load(f)
            ts_base = os.path.dirname(path)
        else:
            ts_base = base
        ts = dict(ts, firstgid=first, base=ts_base)
        sets.append(ts)
    sets.sort(key=lambda t: t["firstgid"])
    return sets


class Tiles:
    """Pictures and flags of tiles by gid, read on demand."""

    def __init__(self, tilesets):
        self.tilesets = tilesets
        self.images = {}

    def image(self, path):
        if path not in self.images:
            self.images[path] = read_png(path)
        return self.images[path]

    def find(self, gid):
        owner = None
        for ts in self.tilesets:
            if ts["firstgid"] <= gid:
                owner = ts
        if owner is None:
            raise ImportError_("tile %d belongs to no tileset" % gid)
        return owner, gid - owner["firstgid"]

    def tile_record(self, ts, local):
        for t in ts.get("tiles", []):
            if t.get("id") == local:
                return t
        return {}

    def flags(self, gid):
        ts, local = self.find(gid)
        return tile_flags(self.tile_record(ts, local).get("properties"))

    def picture(self, gid):
        """(w, h, RGBA rows) of the tile's picture."""
        ts, local = self.find(gid)
        record = self.tile_record(ts, local)
        if "image" in record:  # a tileset of separate images
            return self.image(os.path.join(ts["base"], record["image"]))
        if "image" not in ts:
            raise ImportError_("tile %d has no picture" % gid)
        w, h, rows = self.image(os.path.join(ts["base"], ts["image"]))
        tw, th = ts["tilewidth"], ts["tileheight"]
        margin, spacing = ts.get("margin", 0), ts.get("spacing", 0)
        columns = ts.get("columns") or max(1, (w - 2 * margin + spacing) // (tw + spacing))
        x = margin + (local % columns) * (tw + spacing)
        y = margin + (local // columns) * (th + spacing)
        if x + tw > w or y + th > h:
            raise ImportError_("tile %d lies outside its tileset picture" % gid)
        return tw, th, [r[4 * x:4 * (x + tw)] for r in rows[y:y + th]]


def layer_data(layer, count):
    data = layer.get("data")
    if layer.get("encoding") == "base64":
        if layer.get("compression"):
            raise ImportError_("compressed layer data is not read; save with CSV or uncompressed base64")
        raw = base64.b64decode(data)
        data = list(struct.unpack("<%dI" % (len(raw) // 4), raw))
    if not isinstance(data, list) or len(data) != count:
        raise ImportError_("the tile layer holds %s cells, the map needs %d" %
                           (len(data) if isinstance(data, list) else "no", count))
    return data


def import_map(map_path, out_path, atlas_path, atlas_name, packer):
    with open(map_path) as f:
        doc = json.load(f)
    if doc.get("orientation") != "orthogonal":
        raise ImportError_("only orthogonal maps are read (this one is %s)" % doc.get("orientation"))
    if doc.get("infinite"):
        raise ImportError_("infinite maps are not read; give the map a fixed size")
    w, h = doc["width"], doc["height"]
    tw, th = doc["tilewidth"], doc["tileheight"]
    for value, what in ((w, "width"), (h, "height"), (tw, "tile width"), (th, "tile height")):
        if not 1 <= value <= 0xFFFF:
            raise ImportError_("map %s %d is outside 1 to 65535" % (what, value))
    layers = [l for l in doc.get("layers", []) if l.get("type") == "tilelayer"]
    if len(layers) != 1:
        raise ImportError_("the map must have exactly one tile layer (it has %d)" % len(layers))
    cells = layer_data(layers[0], w * h)
    tiles = Tiles(load_tilesets(doc, os.path.dirname(map_path)))

    if len(atlas_name) >= NAME_SIZE:
        raise ImportError_("atlas name %s is longer than %d characters" % (atlas_name, NAME_SIZE - 1))

    flipped = False
    specs = [("", "", 0)]  # spec 0: an empty cell
    spec_of = {0: 0}
    indices = []
    with tempfile.TemporaryDirectory() as pictures:
        for row in range(h - 1, -1, -1):  # engine row 0 is Tiled's last row
            for col in range(w):
                gid = cells[row * w + col]
                if gid & FLIP_BITS:
                    flipped = True
                    gid &= ~FLIP_BITS
                if gid not in spec_of:
                    entry = "t%d" % gid
                    pw, ph, rows = tiles.picture(gid)
                    write_png(os.path.join(pictures, entry + ".png"), pw, ph, rows)
                    spec_of[gid] = len(specs)
                    specs.append((atlas_name, entry, tiles.flags(gid)))
                    if len(specs) > 0xFFFF:
                        raise ImportError_("the map uses more than 65535 different tiles")
                indices.append(spec_of[gid])
        if len(specs) > 1:
            result = subprocess.run([packer, pictures, atlas_path], capture_output=True, text=True)
            if result.returncode != 0:
                raise ImportError_("the atlas packer failed: " + result.stderr.strip())
    if flipped:
        print("tiled_import: warning: flipped tiles are drawn unflipped", file=sys.stderr)

    out = bytearray(struct.pack(">5H", w, h, tw, th, len(specs)))
    for atlas, entry, flags in specs:
        out += atlas.encode().ljust(NAME_SIZE, b"\0") + entry.encode().ljust(NAME_SIZE, b"\0")
        out += struct.pack(">H", flags)
    out += struct.pack(">%dH" % len(indices), *indices)
    with open(out_path, "wb") as f:
        f.write(out)
    return len(specs)


def find_packer(given):
    packer = packer_path.find_packer(given)
    if not packer:
        raise ImportError_("atlas_packer not found: give its path with --packer")
    return packer


def main():
    parser = argparse.ArgumentParser(description="Tiled JSON map to engine tile map and atlas")
    parser.add_argument("--packer", help="path of the atlas_packer executable")
    parser.add_argument("--atlas-name", help="atlas name written in the map (default: <atlas>)")
    parser.add_argument("map")
    parser.add_argument("out")
    parser.add_argument("atlas")
    args = parser.parse_args()
    try:
        n = import_map(args.map, args.out, args.atlas, args.atlas_name or args.atlas, find_packer(args.packer))
    except (ImportError_, OSError, KeyError, ValueError, zlib.error) as e:
        what = "missing field %s" % e if isinstance(e, KeyError) else str(e)
        print("tiled_import: %s: %s" % (args.map, what), file=sys.stderr)
        return 1
    except (TypeError, AttributeError, IndexError, OverflowError) as e:
        # A field of the wrong type or range somewhere in the map: refused
        # with what went wrong rather than a traceback.
        what = "a field has a value of the wrong kind (%s)" % e
        print("tiled_import: %s: %s" % (args.map, what), file=sys.stderr)
        return 1
    print("tiled_import: %s -> %s (%d specs), %s.png/.dat" % (args.map, args.out, n, args.atlas))
    return 0


if __name__ == "__main__":
    sys.exit(main())
