#!/usr/bin/env python3
"""tiled_import: converts a map saved by the Tiled map editor (.tmx, or
.tmj/.json) into the engine's tile-map files, one sprite atlas and a Lua
module describing the map.

    tiled_import.py [--packer PATH] [--name NAME] <map> <out>

<out> is a path without extension. Written beside it:

    <out>.lua      the map described for scripts: layers in drawing order,
                   objects, custom properties, animated tiles (see README)
    <out>.1.map    one engine tile map per tile layer (and image layer, a
    <out>.2.map    map of one tile), in drawing order (the format of
                   level/tiles.h, unchanged) ...
    <out>.map      the walls and walk bits of all tile layers together,
                   drawing nothing: for walls and path finding
    <out>.png/.dat the atlas of every tile picture the map uses

The files name each other by NAME (by default <out> as given): the name the
game loads them by, relative to its folder, at most 31 characters.

Read: orthogonal maps of fixed size; tile layers (CSV, base64 plain, zlib
or gzip; zstd only when Python's zstandard module is installed), group
layers (their offsets, opacity and visibility passed on), object layers,
image layers; tilesets embedded or external (.tsx, .tsj/.json), cut from
one picture (margin, spacing, transparent colour) or made of separate
pictures (Tiled 1.9's sub-rectangles too); tile offsets; animated tiles;
object templates (.tx); JSON from before Tiled 1.2. Isometric, staggered,
hexagonal and infinite maps are refused, naming the map and the feature.

Tile properties give the flag word of the engine's tile specs:

    wall (bool)  1     edges between wall and non-wall tiles block light
    draw (bool)  2     drawn; true unless the property says false
    walk (bool)  4     may be entered by the path finder
    flags (int)        ORed in as it stands (bits for the game's own use)

Tiled numbers rows from the top and y runs down; the engine's row 0 is the
bottom one and y runs up, so rows are turned over and every position in the
Lua module is in map pixels from the map's bottom-left corner, y up.

Pictures are never decoded here: atlas_packer cuts, flips, fades and packs
them with the engine's own decoder (its --list mode), so any picture the
engine can load works as a tileset.
"""
import argparse
import base64
import gzip
import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

import packer_path

FLIP_H, FLIP_V, FLIP_D, ROTATE_HEX = 0x80000000, 0x40000000, 0x20000000, 0x10000000
FLIP_BITS = FLIP_H | FLIP_V | FLIP_D | ROTATE_HEX
NAME_SIZE = 32


class ImportError_(Exception):
    pass


def write_png(path, w, h, rows):
    """Writes 8-bit RGBA rows (top first); the art tools draw with it."""

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw)))
        f.write(chunk(b"IEND", b""))


def write_tile_strip(path, size, count, pixel):
    """Writes `count` tiles of size x size side by side, tile k's pixel (x, y)
    (y down) being pixel(k, x, y), an RGBA tuple; the art tools' tile sheets."""
    rows = []
    for y in range(size):
        row = bytearray()
        for kind in range(count):
            for x in range(size):
                row += bytes(pixel(kind, x, y))
        rows.append(bytes(row))
    write_png(path, size * count, size, rows)


# ---------------------------------------------------------------------------
# Reading both formats into one shape: plain dicts as Tiled's JSON has them.


def num(value, default=0):
    if value is None:
        return default
    f = float(value)
    return int(f) if f == int(f) else f


def xml_properties(element):
    """<properties> of an XML element as a list of {name, type, value}."""
    out = []
    props = element.find("properties")
    if props is None:
        return out
    for p in props.findall("property"):
        kind = p.get("type", "string")
        value = p.get("value")
        if value is None:
            value = p.text or ""
        if kind == "class":
            value = {q["name"]: q["value"] for q in xml_properties(p)}
        out.append({"name": p.get("name"), "type": kind, "value": value})
    return out


def typed(kind, value):
    if kind == "bool":
        return value if isinstance(value, bool) else str(value).lower() == "true"
    if kind in ("int", "object"):
        return int(float(value))
    if kind == "float":
        return float(value)
    return value


def properties_dict(props, types=None):
    """Tiled's property list (or the old JSON's name: value object) as a dict."""
    if isinstance(props, dict):
        types = types or {}
        return {k: typed(types.get(k, "string"), v) for k, v in props.items()}
    return {p["name"]: typed(p.get("type", "string"), p.get("value")) for p in props or []}


def read_document(path):
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except OSError as e:
        raise ImportError_("cannot read %s: %s" % (path, e.strerror))
    text = raw.lstrip()
    if text.startswith(b"<"):
        try:
            return "xml", ET.fromstring(raw)
        except ET.ParseError as e:
            raise ImportError_("%s is not well-formed XML: %s" % (path, e))
    try:
        return "json", json.loads(raw.decode("utf-8"))
    except (ValueError, UnicodeDecodeError) as e:
        raise ImportError_("%s is neither Tiled XML nor JSON: %s" % (path, e))


def xml_tileset(e):
    ts = {k: num(e.get(k)) if k != "name" else e.get(k)
          for k in ("name", "tilewidth", "tileheight", "margin", "spacing", "columns", "tilecount")}
    off = e.find("tileoffset")
    if off is not None:
        ts["tileoffset"] = {"x": num(off.get("x")), "y": num(off.get("y"))}
    image = e.find("image")
    if image is not None:
        ts["image"] = image.get("source")
        ts["imagewidth"] = num(image.get("width"), None)
        ts["imageheight"] = num(image.get("height"), None)
        if image.get("trans"):
            ts["transparentcolor"] = image.get("trans")
    if e.find("grid") is not None and e.find("grid").get("orientation") == "isometric":
        ts["grid_isometric"] = True
    ts["properties"] = xml_properties(e)
    tiles = []
    for t in e.findall("tile"):
        tile = {"id": int(t.get("id")), "properties": xml_properties(t)}
        if t.get("type") or t.get("class"):
            tile["type"] = t.get("type") or t.get("class")
        img = t.find("image")
        if img is not None:
            tile["image"] = img.get("source")
            tile["imagewidth"] = num(img.get("width"), None)
            tile["imageheight"] = num(img.get("height"), None)
            if img.get("trans"):
                tile["transparentcolor"] = img.get("trans")
        for k in ("x", "y", "width", "height"):
            if t.get(k) is not None:
                tile[k] = num(t.get(k))
        anim = t.find("animation")
        if anim is not None:
            tile["animation"] = [{"tileid": int(f.get("tileid")), "duration": int(f.get("duration"))}
                                 for f in anim.findall("frame")]
        tiles.append(tile)
    ts["tiles"] = tiles
    return ts


def xml_data(e):
    """A <data> element as JSON has it: a list, or a base64 string and its compression."""
    if e.find("chunk") is not None:
        return {"chunks": True}
    enc = e.get("encoding")
    if enc == "csv":
        text = (e.text or "").strip()
        return {"data": [int(v) for v in text.replace("\n", "").split(",") if v.strip()]}
    if enc == "base64":
        return {"encoding": "base64", "compression": e.get("compression") or "",
                "data": (e.text or "").strip()}
    if enc:
        raise ImportError_("layer data encoded as %r cannot be read" % enc)
    return {"data": [int(t.get("gid", 0)) for t in e.findall("tile")]}


def xml_object(o):
    obj = {"id": num(o.get("id")), "name": o.get("name", ""), "type": o.get("type") or o.get("class") or "",
           "properties": xml_properties(o)}
    for k in ("x", "y", "width", "height", "rotation"):
        if o.get(k) is not None:
            obj[k] = num(o.get(k))
    if o.get("gid"):
        obj["gid"] = int(o.get("gid"))
    if o.get("visible") is not None:
        obj["visible"] = o.get("visible") != "0"
    if o.get("template"):
        obj["template"] = o.get("template")
    if o.find("ellipse") is not None:
        obj["ellipse"] = True
    if o.find("point") is not None:
        obj["point"] = True
    for shape in ("polygon", "polyline"):
        p = o.find(shape)
        if p is not None:
            obj[shape] = [{"x": num(a), "y": num(b)}
                          for a, b in (pt.split(",") for pt in p.get("points", "").split())]
    text = o.find("text")
    if text is not None:
        obj["text"] = {"text": text.text or ""}
    return obj


def xml_layers(parent):
    out = []
    for e in parent:
        tag = e.tag
        if tag not in ("layer", "objectgroup", "imagelayer", "group"):
            continue
        layer = {"name": e.get("name", ""), "opacity": num(e.get("opacity"), 1),
                 "visible": e.get("visible") != "0", "offsetx": num(e.get("offsetx")),
                 "offsety": num(e.get("offsety")), "properties": xml_properties(e)}
        if e.get("tintcolor"):
            layer["tintcolor"] = e.get("tintcolor")
        for k in ("parallaxx", "parallaxy"):
            if e.get(k) is not None:
                layer[k] = num(e.get(k))
        if tag == "layer":
            layer["type"] = "tilelayer"
            layer["width"], layer["height"] = num(e.get("width")), num(e.get("height"))
            data = e.find("data")
            layer.update(xml_data(data) if data is not None else {"data": []})
        elif tag == "objectgroup":
            layer["type"] = "objectgroup"
            layer["draworder"] = e.get("draworder", "topdown")
            if e.get("color"):
                layer["color"] = e.get("color")
            layer["objects"] = [xml_object(o) for o in e.findall("object")]
        elif tag == "imagelayer":
            layer["type"] = "imagelayer"
            img = e.find("image")
            layer["image"] = img.get("source") if img is not None else ""
            if img is not None and img.get("trans"):
                layer["transparentcolor"] = img.get("trans")
        else:
            layer["type"] = "group"
            layer["layers"] = xml_layers(e)
        out.append(layer)
    return out


def xml_map(root):
    if root.tag != "map":
        raise ImportError_("the XML file is a <%s>, not a Tiled <map>" % root.tag)
    doc = {k: root.get(k) for k in ("orientation", "renderorder", "backgroundcolor", "staggeraxis")}
    for k in ("width", "height", "tilewidth", "tileheight", "infinite"):
        doc[k] = num(root.get(k))
    for k in ("parallaxoriginx", "parallaxoriginy"):
        if root.get(k) is not None:
            doc[k] = num(root.get(k))
    doc["properties"] = xml_properties(root)
    doc["tilesets"] = []
    for t in root.findall("tileset"):
        if t.get("source"):
            doc["tilesets"].append({"firstgid": int(t.get("firstgid")), "source": t.get("source")})
        else:
            doc["tilesets"].append(dict(xml_tileset(t), firstgid=int(t.get("firstgid"))))
    doc["layers"] = xml_layers(root)
    return doc


def json_tileset(ts):
    """Brings a JSON tileset, old or new, to the new shape."""
    ts = dict(ts)
    tiles = ts.get("tiles")
    if isinstance(tiles, dict):  # before Tiled 1.2: an object keyed by tile id
        ts["tiles"] = [dict(v, id=int(k)) for k, v in tiles.items()]
    else:
        ts["tiles"] = [dict(t) for t in tiles or []]
    old_props = ts.get("tileproperties")
    if isinstance(old_props, dict):
        types = ts.get("tilepropertytypes", {})
        by_id = {t["id"]: t for t in ts["tiles"]}
        for k, props in old_props.items():
            t = by_id.setdefault(int(k), {"id": int(k)})
            t["properties"] = [{"name": n, "type": types.get(k, {}).get(n, "string"), "value": v}
                               for n, v in props.items()]
        ts["tiles"] = list(by_id.values())
    for t in ts["tiles"]:
        if isinstance(t.get("properties"), dict):
            t["properties"] = [{"name": n, "type": "string", "value": v} for n, v in t["properties"].items()]
        if "class" in t and "type" not in t:
            t["type"] = t["class"]
    return ts


# ---------------------------------------------------------------------------
# The map


class Map:
    def __init__(self, path, packer):
        self.path = path
        self.base = os.path.dirname(path)
        self.packer = packer
        kind, doc = read_document(path)
        self.doc = xml_map(doc) if kind == "xml" else doc
        if not isinstance(self.doc, dict) or "orientation" not in self.doc:
            raise ImportError_("this is not a Tiled map (it has no orientation)")
        orientation = self.doc.get("orientation")
        if orientation != "orthogonal":
            raise ImportError_("%s maps are not read: the engine draws orthogonal maps only" % orientation)
        if self.doc.get("infinite"):
            raise ImportError_("infinite maps are not read: give the map a fixed size in Tiled "
                               "(Map > Map Properties, untick Infinite)")
        d = self.doc
        order = d.get("renderorder") or "right-down"
        if order != "right-down":
            # Only tiles larger than the grid show the difference.
            print("tiled_import: %s: warning: render order %s is drawn right-down" % (path, order),
                  file=sys.stderr)
        self.w, self.h = d.get("width"), d.get("height")
        self.tw, self.th = d.get("tilewidth"), d.get("tileheight")
        for value, what in ((self.w, "width"), (self.h, "height"), (self.tw, "tile width"),
                            (self.th, "tile height")):
            if not isinstance(value, int) or not 1 <= value <= 0xFFFF:
                raise ImportError_("map %s %r is outside 1 to 65535" % (what, value))
        self.tilesets = self.load_tilesets(d.get("tilesets", []), self.base)
        self.sizes = {}

    def load_tilesets(self, entries, base):
        sets = []
        for ts in entries:
            first = ts["firstgid"]
            if "source" in ts:
                path = os.path.normpath(os.path.join(base, ts["source"]))
                kind, doc = read_document(path)
                if kind == "xml":
                    if doc.tag != "tileset":
                        raise ImportError_("tileset %s is a <%s>, not a <tileset>" % (ts["source"], doc.tag))
                    loaded = xml_tileset(doc)
                else:
                    loaded = json_tileset(doc)
                loaded.update(firstgid=first, base=os.path.dirname(path), source=path)
            else:
                loaded = dict(ts if "tiles" in ts and isinstance(ts["tiles"], list) and
                              all("id" in t for t in ts["tiles"]) else json_tileset(ts),
                              firstgid=first, base=base)
            if loaded.get("grid_isometric"):
                raise ImportError_("tileset %s has an isometric grid; the engine draws orthogonal maps only"
                                   % loaded.get("name"))
            loaded["tile_by_id"] = {t["id"]: t for t in loaded.get("tiles", [])}
            sets.append(loaded)
        sets.sort(key=lambda t: t["firstgid"])
        return sets

    def picture_size(self, path):
        if path not in self.sizes:
            result = subprocess.run([self.packer, "--size", path], capture_output=True, text=True)
            if result.returncode != 0:
                raise ImportError_(result.stderr.strip().replace("atlas_packer: ", ""))
            w, h = result.stdout.split()
            self.sizes[path] = (int(w), int(h))
        return self.sizes[path]

    def find(self, gid):
        owner = None
        for ts in self.tilesets:
            if ts["firstgid"] <= gid:
                owner = ts
        if owner is None:
            raise ImportError_("tile %d belongs to no tileset" % gid)
        return owner, gid - owner["firstgid"]

    def tile(self, gid):
        ts, local = self.find(gid)
        return ts, local, ts["tile_by_id"].get(local, {})

    def flags(self, gid):
        _, _, record = self.tile(gid)
        return tile_flags(record.get("properties"))

    def source(self, gid):
        """(picture path, [x, y, w, h] or None, transparent colour or None) of a tile."""
        ts, local, record = self.tile(gid)
        if "image" in record and record["image"]:  # a tileset of separate pictures
            path = os.path.normpath(os.path.join(ts["base"], record["image"]))
            rect = None
            if "width" in record and "height" in record:
                rect = [record.get("x", 0), record.get("y", 0), record["width"], record["height"]]
            return path, rect, record.get("transparentcolor")
        if not ts.get("image"):
            raise ImportError_("tile %d (%d of tileset %s) has no picture" % (gid, local, ts.get("name")))
        path = os.path.normpath(os.path.join(ts["base"], ts["image"]))
        tw, th = ts["tilewidth"], ts["tileheight"]
        margin, spacing = ts.get("margin") or 0, ts.get("spacing") or 0
        columns = ts.get("columns")
        iw, ih = ts.get("imagewidth"), ts.get("imageheight")
        if not columns:
            if not iw:
                iw, ih = self.picture_size(path)
            columns = max(1, (iw - 2 * margin + spacing) // (tw + spacing))
        x = margin + (local % columns) * (tw + spacing)
        y = margin + (local // columns) * (th + spacing)
        if iw and ih and (x + tw > iw or y + th > ih):
            raise ImportError_("tile %d lies outside its tileset picture %s" % (gid, ts["image"]))
        return path, [x, y, tw, th], ts.get("transparentcolor")

    def picture_extent(self, gid):
        """The tile picture's width and height."""
        ts, _, record = self.tile(gid)
        path, rect, _ = self.source(gid)
        if rect:
            return rect[2], rect[3]
        if record.get("imagewidth") and record.get("imageheight"):
            return record["imagewidth"], record["imageheight"]
        return self.picture_size(path)

    def tile_offset(self, gid):
        ts, _ = self.find(gid)
        off = ts.get("tileoffset") or {}
        return off.get("x", 0), off.get("y", 0)


def tile_flags(properties):
    flags, draw = 0, True
    for name, value in properties_dict(properties).items():
        if name == "wall" and value:
            flags |= 1
        elif name == "draw":
            draw = bool(value)
        elif name == "walk" and value:
            flags |= 4
        elif name == "flags":
            if isinstance(value, bool) or not isinstance(value, int) or not 0 <= value <= 0xFFFF:
                raise ImportError_("tile property flags must be an integer in 0 to 65535, got %r" % value)
            flags |= value
    return flags | (2 if draw else 0)


def layer_cells(layer, count):
    if layer.get("chunks") or "chunks" in layer:
        raise ImportError_("layer %s is stored in chunks (an infinite map); give the map a fixed size"
                           % layer.get("name"))
    data = layer.get("data")
    if layer.get("encoding") == "base64":
        raw = base64.b64decode(data)
        compression = layer.get("compression") or ""
        if compression == "zlib":
            raw = zlib.decompress(raw)
        elif compression == "gzip":
            raw = gzip.decompress(raw)
        elif compression == "zstd":
            try:
                import zstandard  # noqa: only when installed
            except ImportError:
                raise ImportError_("layer %s: zstd-compressed data cannot be read without Python's "
                                   "zstandard module; save the map with zlib, gzip or CSV layer data"
                                   % layer.get("name"))
            raw = zstandard.ZstdDecompressor().decompressobj().decompress(raw)
        elif compression:
            raise ImportError_("layer %s: unknown compression %r" % (layer.get("name"), compression))
        if len(raw) % 4:
            raise ImportError_("layer %s: its data is %d bytes, not whole cells" % (layer.get("name"), len(raw)))
        data = list(struct.unpack("<%dI" % (len(raw) // 4), raw))
    if not isinstance(data, list) or len(data) != count:
        raise ImportError_("tile layer %s holds %s cells, the map needs %d" %
                           (layer.get("name"), len(data) if isinstance(data, list) else "no", count))
    return data


def parse_colour(text):
    """'#AARRGGBB' or '#RRGGBB' (Tiled) as (r, g, b, a) bytes."""
    t = (text or "").lstrip("#")
    if not re.fullmatch(r"[0-9a-fA-F]{6}|[0-9a-fA-F]{8}", t):
        raise ImportError_("cannot read the colour %r" % text)
    if len(t) == 6:
        t = "ff" + t
    a, r, g, b = (int(t[i:i + 2], 16) for i in range(0, 8, 2))
    return r, g, b, a


# ---------------------------------------------------------------------------
# Atlas entries: every (picture part, flips, fade, shift) the map draws.


class Atlas:
    def __init__(self, tmap):
        self.map = tmap
        self.lines = {}  # key -> (entry name, list line)
        self.counter = 0

    def entry(self, gid, flip=0, tint=(255, 255, 255, 255), pad=(0, 0)):
        key = ("t", gid, flip & (FLIP_H | FLIP_V | FLIP_D), tint, pad)
        if key not in self.lines:
            path, rect, trans = self.map.source(gid)
            letters = "".join(ch for bit, ch in ((FLIP_D, "d"), (FLIP_H, "h"), (FLIP_V, "v")) if flip & bit)
            name = "t%d%s" % (gid, letters)
            if tint != (255, 255, 255, 255) or pad != (0, 0):
                self.counter += 1
                name += "_%d" % self.counter
            self.add(key, name, path, rect, trans, letters, tint, pad)
        return self.lines[key][0]

    def image(self, path, trans=None, tint=(255, 255, 255, 255)):
        key = ("i", path, trans, tint)
        if key not in self.lines:
            self.counter += 1
            self.add(key, "i%d" % self.counter, path, None, trans, "", tint, (0, 0))
        return self.lines[key][0]

    def add(self, key, name, path, rect, trans, letters, tint, pad):
        if len(name) >= NAME_SIZE:
            raise ImportError_("atlas entry name %s is too long" % name)
        fields = [name, path]
        if rect:
            fields.append("rect=%d,%d,%d,%d" % tuple(rect))
        if letters:
            fields.append("flip=" + letters)
        if trans:
            fields.append("trans=" + trans.lstrip("#"))
        if tint != (255, 255, 255, 255):
            fields.append("tint=%02x%02x%02x%02x" % tint)
        if pad != (0, 0):
            fields.append("pad=%d,%d" % pad)
        self.lines[key] = (name, "\t".join(fields))

    def pack(self, atlas_path):
        with tempfile.TemporaryDirectory() as scratch:
            listing = os.path.join(scratch, "entries.txt")
            with open(listing, "w") as f:
                f.write("\n".join(line for _, line in self.lines.values()) + "\n")
            result = subprocess.run([self.map.packer, "--list", listing, atlas_path],
                                    capture_output=True, text=True)
            if result.returncode != 0:
                raise ImportError_("the atlas packer failed: " + result.stderr.strip())


# ---------------------------------------------------------------------------
# Layers


def flatten(layers, offset=(0, 0), opacity=1.0, visible=True, tint=None, group="", parallax=(1.0, 1.0)):
    """Group layers dissolved into their children, in drawing order. A
    group's parallax factors multiply its layers' own, as Tiled's do."""
    for layer in layers:
        off = (offset[0] + (layer.get("offsetx") or 0), offset[1] + (layer.get("offsety") or 0))
        par = (parallax[0] * num(layer.get("parallaxx"), 1), parallax[1] * num(layer.get("parallaxy"), 1))
        op = opacity * num(layer.get("opacity"), 1)
        vis = visible and layer.get("visible", True) is not False
        t = tint
        if layer.get("tintcolor"):
            c = parse_colour(layer["tintcolor"])
            t = c if t is None else tuple(a * b // 255 for a, b in zip(t, c))
        if layer.get("type") == "group":
            yield from flatten(layer.get("layers", []), off, op, vis, t, group + layer.get("name", "") + "/", par)
        else:
            flat = dict(layer, offset=off, opacity=op, visible=vis, tint=t, group=group)
            if par != (1.0, 1.0):
                flat["parallaxx"], flat["parallaxy"] = par
            yield flat


def layer_tint(layer):
    r, g, b, a = layer["tint"] or (255, 255, 255, 255)
    return r, g, b, int(round(a * layer["opacity"]))


def write_tilemap(path, w, h, tw, th, specs, indices):
    out = bytearray(struct.pack(">5H", w, h, tw, th, len(specs)))
    for atlas, entry, flags in specs:
        out += atlas.encode().ljust(NAME_SIZE, b"\0") + entry.encode().ljust(NAME_SIZE, b"\0")
        out += struct.pack(">H", flags)
    out += struct.pack(">%dH" % len(indices), *indices)
    with open(path, "wb") as f:
        f.write(out)


class Importer:
    def __init__(self, map_path, out, name, packer):
        self.map = Map(map_path, packer)
        self.out, self.name = out, name
        if len(name) >= NAME_SIZE:
            raise ImportError_("atlas name %s is longer than %d characters (give a shorter --name)"
                               % (name, NAME_SIZE - 1))
        self.atlas = Atlas(self.map)
        self.tiles_used = set()

    def tile_layer(self, layer, number, logic):
        m = self.map
        cells = layer_cells(layer, m.w * m.h)
        tint = layer_tint(layer)
        # Tile offsets become transparent margins: the layer is placed at the
        # lowest, leftmost offset its tiles use, each tile shifted from there.
        used = {c & ~FLIP_BITS for c in cells if c & ~FLIP_BITS}
        shifts = {gid: (m.tile_offset(gid)[0], -m.tile_offset(gid)[1]) for gid in used}
        low = (min((s[0] for s in shifts.values()), default=0), min((s[1] for s in shifts.values()), default=0))
        specs, spec_of, indices, animations = [("", "", 0)], {0: 0}, [], []
        for row in range(m.h - 1, -1, -1):  # engine row 0 is Tiled's last row
            for col in range(m.w):
                cell = cells[row * m.w + col]
                gid = cell & ~FLIP_BITS
                if cell & ROTATE_HEX:
                    raise ImportError_("layer %s: a tile rotated by 120 degrees belongs to a hexagonal map"
                                       % layer["name"])
                if gid and cell not in spec_of:
                    pad = (shifts[gid][0] - low[0], shifts[gid][1] - low[1])
                    entry = self.atlas.entry(gid, cell, tint, pad)
                    flags = m.flags(gid)
                    spec_of[cell] = len(specs)
                    specs.append((self.name, entry, flags))
                    self.tiles_used.add(gid)
                    frames = m.tile(gid)[2].get("animation")
                    if frames:
                        ts, _, _ = m.tile(gid)
                        animations.append({"spec": spec_of[cell], "flags": flags, "frames": [
                            [self.atlas.entry(ts["firstgid"] + f["tileid"], cell, tint, pad), f["duration"]]
                            for f in frames]})
                    if len(specs) > 0xFFFF:
                        raise ImportError_("layer %s uses more than 65535 different tiles" % layer["name"])
                indices.append(spec_of[cell])
                if gid:
                    logic[len(indices) - 1] |= m.flags(gid) & ~2
        file_name = "%s.%d.map" % (self.name, number)
        write_tilemap("%s.%d.map" % (self.out, number), m.w, m.h, m.tw, m.th, specs, indices)
        off = (layer["offset"][0] + low[0], -layer["offset"][1] + low[1])
        record = self.common(layer, "tiles")
        record.update(file=file_name, offset=[off[0], off[1]])
        if animations:
            record["animations"] = animations
        return record

    def common(self, layer, kind):
        record = {"type": kind, "name": layer.get("name", ""), "visible": layer["visible"],
                  "opacity": layer["opacity"], "offset": [layer["offset"][0], -layer["offset"][1]],
                  "properties": properties_dict(layer.get("properties"), layer.get("propertytypes"))}
        if layer["group"]:
            record["group"] = layer["group"].rstrip("/")
        for k in ("parallaxx", "parallaxy"):
            if k in layer:
                record[k] = layer[k]
        return record

    def template(self, obj):
        """An object with its template's (.tx) values under its own."""
        path = os.path.normpath(os.path.join(self.map.base, obj["template"]))
        kind, doc = read_document(path)
        if kind == "xml":
            o = doc.find("object")
            if o is None:
                raise ImportError_("template %s holds no object" % obj["template"])
            base = xml_object(o)
            ts = doc.find("tileset")
            tilesets = [{"firstgid": int(ts.get("firstgid")), "source": ts.get("source")}] if ts is not None else []
        else:
            base, tilesets = dict(doc.get("object", {})), doc.get("tileset")
            tilesets = [tilesets] if tilesets else []
        if "gid" in base and tilesets:
            # The template numbers tiles by its own tileset: find it in the map's.
            own = self.map.load_tilesets(tilesets, os.path.dirname(path))[0]
            match = [t for t in self.map.tilesets if t.get("source") == own.get("source")]
            if not match:
                raise ImportError_("template %s uses tileset %s, which the map does not have"
                                   % (obj["template"], own.get("source")))
            flips = base["gid"] & FLIP_BITS
            base["gid"] = (base["gid"] & ~FLIP_BITS) - own["firstgid"] + match[0]["firstgid"] | flips
        merged = dict(base)
        merged.update({k: v for k, v in obj.items() if k != "properties"})
        props = properties_dict(base.get("properties"))
        props.update(properties_dict(obj.get("properties")))
        merged["properties"] = [{"name": k, "value": v} for k, v in props.items()]
        return merged

    def object_layer(self, layer):
        m = self.map
        H = m.h * m.th
        tint = layer_tint(layer)
        objects = []
        for obj in layer.get("objects", []):
            if obj.get("template"):
                obj = self.template(obj)
            x, y = num(obj.get("x")), num(obj.get("y"))
            w, h = num(obj.get("width")), num(obj.get("height"))
            rot = num(obj.get("rotation"))
            o = {"id": obj.get("id"), "name": obj.get("name", ""),
                 "type": obj.get("type") or obj.get("class") or "",
                 "pos": [x, H - y], "size": [w, h], "rotation": rot,
                 "angle": -math.radians(rot),
                 "properties": properties_dict(obj.get("properties"), obj.get("propertytypes"))}
            if obj.get("visible") is False:
                o["visible"] = False
            # The centre, turned with the object about its anchor (Tiled's
            # anchor is the top-left corner, a tile object's bottom-left).
            if obj.get("gid"):
                cx, cy = w / 2, h / 2
            elif obj.get("point"):
                cx = cy = 0
            else:
                cx, cy = w / 2, -h / 2
            a = o["angle"]
            o["centre"] = [x + cx * math.cos(a) - cy * math.sin(a), H - y + cx * math.sin(a) + cy * math.cos(a)]
            if obj.get("gid"):
                gid = obj["gid"] & ~FLIP_BITS
                o["shape"] = "tile"
                o["entry"] = self.atlas.entry(gid, obj["gid"], tint)
                o["tile_properties"] = properties_dict(m.tile(gid)[2].get("properties"))
                o["flip"] = "".join(ch for bit, ch in ((FLIP_H, "h"), (FLIP_V, "v")) if obj["gid"] & bit)
                self.tiles_used.add(gid)
            elif obj.get("point"):
                o["shape"] = "point"
            elif obj.get("ellipse"):
                o["shape"] = "ellipse"
            elif obj.get("polygon") is not None or obj.get("polyline") is not None:
                o["shape"] = "polygon" if obj.get("polygon") is not None else "polyline"
                o["points"] = [[num(p["x"]), -num(p["y"])] for p in obj.get(o["shape"])]
            elif obj.get("text") is not None:
                o["shape"] = "text"
                text = obj["text"]
                o["text"] = text.get("text", "") if isinstance(text, dict) else str(text)
            else:
                o["shape"] = "rectangle"
            objects.append(o)
        record = self.common(layer, "objects")
        record["objects"] = objects
        record["draworder"] = layer.get("draworder", "topdown")
        return record

    def image_layer(self, layer, number):
        """An image layer as a tile map of one tile, its picture: drawn in
        the layers' order like the tile layers."""
        record = self.common(layer, "image")
        if not layer.get("image"):
            return record, False
        path = os.path.normpath(os.path.join(self.map.base, layer["image"]))
        entry = self.atlas.image(path, layer.get("transparentcolor"), layer_tint(layer))
        w, h = self.map.picture_size(path)
        if not (1 <= w <= 0xFFFF and 1 <= h <= 0xFFFF):
            raise ImportError_("image layer %s: its picture is %d x %d" % (layer.get("name"), w, h))
        write_tilemap("%s.%d.map" % (self.out, number), 1, 1, w, h, [(self.name, entry, 2)], [0])
        # The picture hangs from the map's top-left corner (then the offset).
        H = self.map.h * self.map.th
        record.update(file="%s.%d.map" % (self.name, number), entry=entry, size=[w, h])
        record["offset"] = [record["offset"][0], record["offset"][1] + H - h]
        return record, True

    def run(self):
        m = self.map
        logic = [0] * (m.w * m.h)
        layers, number = [], 0
        for layer in flatten(m.doc.get("layers", [])):
            kind = layer.get("type")
            if kind == "tilelayer":
                number += 1
                layers.append(self.tile_layer(layer, number, logic))
            elif kind == "objectgroup":
                layers.append(self.object_layer(layer))
            elif kind == "imagelayer":
                record, drawn = self.image_layer(layer, number + 1)
                number += 1 if drawn else 0
                layers.append(record)
            else:
                raise ImportError_("layer %s is of a kind this importer does not know (%s)"
                                   % (layer.get("name"), kind))

        # The walls and walk bits of every tile layer at once, drawing
        # nothing: a cell is a wall when a tile of any layer there is one,
        # and walkable when one is walkable and none is a wall (a floor
        # layer under a wall layer).
        logic = [f & ~4 if f & 1 else f for f in logic]
        specs, spec_of = [], {}
        for f in logic:
            if f not in spec_of:
                spec_of[f] = len(specs)
                specs.append(("", "", f))
        write_tilemap(self.out + ".map", m.w, m.h, m.tw, m.th, specs, [spec_of[f] for f in logic])

        if self.atlas.lines:
            self.atlas.pack(self.out)
        tiles = {}
        for gid in sorted(self.tiles_used):
            props = properties_dict(m.tile(gid)[2].get("properties"))
            kind = m.tile(gid)[2].get("type")
            if props or kind:
                tiles[gid] = {"properties": props, "type": kind or ""}
        module = {
            "source": os.path.basename(m.path),
            "width": m.w, "height": m.h, "tile_width": m.tw, "tile_height": m.th,
            "atlas": self.name if self.atlas.lines else None,
            "logic": self.name + ".map",
            "properties": properties_dict(m.doc.get("properties"), m.doc.get("propertytypes")),
            "layers": layers,
            "tiles": tiles,
        }
        if "parallaxoriginx" in m.doc or "parallaxoriginy" in m.doc:
            # Tiled's is in map pixels from the top-left, y down.
            module["parallax_origin"] = [num(m.doc.get("parallaxoriginx")),
                                         m.h * m.th - num(m.doc.get("parallaxoriginy"))]
        if m.doc.get("backgroundcolor"):
            module["background"] = [c / 255 for c in parse_colour(m.doc["backgroundcolor"])]
        with open(self.out + ".lua", "w") as f:
            f.write("-- The Tiled map %s, written by tools/tiled_import.py: edit the map and\n"
                    "-- import it again rather than editing this file. Positions are map pixels\n"
                    "-- from the bottom-left corner, y up. Build it with require(\"tiled\").build.\n"
                    % os.path.basename(m.path))
            f.write("return " + lua_value(module, "") + "\n")
        return number, len(self.atlas.lines)


# ---------------------------------------------------------------------------
# Lua


def lua_string(s):
    out = ['"']
    for ch in s:
        if ch in '"\\':
            out.append("\\" + ch)
        elif ch == "\n":
            out.append("\\n")
        elif ord(ch) < 32 or ord(ch) == 127:
            out.append("\\%03d" % ord(ch))
        else:
            out.append(ch)
    return "".join(out) + '"'


def lua_value(v, indent):
    if v is None:
        return "nil"
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        if math.isfinite(v) and v == int(v) and abs(v) < 2 ** 53:
            return str(int(v))
        return repr(v) if math.isfinite(v) else "0"
    if isinstance(v, str):
        return lua_string(v)
    inner = indent + "  "
    if isinstance(v, (list, tuple)):
        if not v:
            return "{}"
        items = [lua_value(x, inner) for x in v]
        if all(not isinstance(x, (dict, list, tuple)) for x in v):
            return "{" + ", ".join(items) + "}"
        return "{\n" + "".join(inner + i + ",\n" for i in items) + indent + "}"
    if isinstance(v, dict):
        parts = []
        for k, x in v.items():
            if x is None:
                continue
            if isinstance(k, int):
                key = "[%d]" % k
            elif re.fullmatch(r"[A-Za-z_][A-Za-z0-9_]*", k) and k not in LUA_KEYWORDS:
                key = k
            else:
                key = "[" + lua_string(k) + "]"
            parts.append("%s = %s" % (key, lua_value(x, inner)))
        if not parts:
            return "{}"
        if len(parts) <= 4 and all("\n" not in p for p in parts) and sum(map(len, parts)) < 70:
            return "{" + ", ".join(parts) + "}"
        return "{\n" + "".join(inner + p + ",\n" for p in parts) + indent + "}"
    raise ImportError_("cannot write %r into the Lua module" % (v,))


LUA_KEYWORDS = set("and break do else elseif end false for function goto if in local nil not or "
                   "repeat return then true until while".split())


def find_packer(given):
    packer = packer_path.find_packer(given)
    if not packer:
        raise ImportError_("atlas_packer not found: give its path with --packer")
    return packer


def main():
    parser = argparse.ArgumentParser(description="Tiled map (.tmx, .tmj, .json) to engine tile maps, "
                                                 "atlas and Lua module")
    parser.add_argument("--packer", help="path of the atlas_packer executable")
    parser.add_argument("--name", help="the name the game loads the files by (default: <out>)")
    parser.add_argument("map")
    parser.add_argument("out", help="path of the files written, without extension")
    args = parser.parse_args()
    out = args.out[:-4] if args.out.endswith((".map", ".lua")) else args.out
    try:
        importer = Importer(args.map, out, args.name or out, find_packer(args.packer))
        layers, entries = importer.run()
    except (ImportError_, OSError, KeyError, ValueError, TypeError, zlib.error, EOFError) as e:
        what = "missing field %s" % e if isinstance(e, KeyError) else str(e)
        print("tiled_import: %s: %s" % (args.map, what), file=sys.stderr)
        return 1
    except (AttributeError, IndexError, OverflowError, LookupError, UnicodeError, RecursionError) as e:
        # A field of the wrong type or range somewhere in the map: refused
        # with what went wrong rather than a traceback.
        what = "a field has a value of the wrong kind (%s)" % e
        print("tiled_import: %s: %s" % (args.map, what), file=sys.stderr)
        return 1
    print("tiled_import: %s -> %s.lua, %d layer maps, %d atlas entries" % (args.map, out, layers, entries))
    return 0


if __name__ == "__main__":
    sys.exit(main())
