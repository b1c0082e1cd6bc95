#!/usr/bin/env python3
"""Converts a Spriter SCML file into the engine's skeletal animation file.

    scml_import.py [--entity NAME] [--pack ATLAS] [--packer PATH] input.scml output

Every animation of the entity (the first one, or the one named by --entity)
becomes an animation of the output file. Images are named after their file
without folder or ".png", which is how tools/atlas_packer names atlas
entries; with --pack ATLAS the images the SCML file uses are packed into
"ATLAS.png" and "ATLAS.dat" with that packer (--packer names the executable;
by default "atlas_packer" beside the build or on the PATH).

The engine's file keys every timeline in step with the mainline: key i of
each timeline holds that timeline's pose at the time of mainline key i. The
SCML timelines are sampled at those times (with their own spin rules), so a
timeline keyed at other times still moves the same way between mainline
keys. Angles go from degrees to radians; positions stay in pixels, y up.
"""

import argparse
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import packer_path


class ImportError_(Exception):
    pass


def fnum(element, name, default):
    value = element.get(name)
    if value is None:
        return default
    number = float(value)
    if not math.isfinite(number):
        raise ValueError("%s=\"%s\" is not a finite number" % (name, value))
    return number


def inum(element, name, default):
    value = element.get(name)
    return int(fnum(element, name, 0.0)) if value is not None else default


def entry_name(file_name):
    base = os.path.basename(file_name)
    if base.lower().endswith(".png"):
        base = base[:-4]
    return base


class Pose:
    """One timeline key's values, angles in degrees as SCML has them."""

    def __init__(self, image, x, y, angle, scale_x, scale_y, pivot_x, pivot_y, spin):
        self.image = image
        self.x, self.y, self.angle = x, y, angle
        self.scale_x, self.scale_y = scale_x, scale_y
        self.pivot_x, self.pivot_y = pivot_x, pivot_y
        self.spin = spin


def read_files(root):
    files = {}
    for folder in root.findall("folder"):
        for f in folder.findall("file"):
            files[(inum(folder, "id", 0), inum(f, "id", 0))] = f
    return files


def read_timeline(timeline, files):
    keys = []
    for key in timeline.findall("key"):
        time = inum(key, "time", 0)
        spin = inum(key, "spin", 1)
        body = key.find("object")
        if body is None:
            body = key.find("bone")
        if body is None:
            raise ImportError_("timeline %s key %s has neither object nor bone" % (timeline.get("id"), key.get("id")))
        image = ""
        pivot_x, pivot_y = 0.0, 1.0
        if body.tag == "object" and body.get("file") is not None:
            f = files.get((inum(body, "folder", 0), inum(body, "file", 0)))
            if f is None:
                raise ImportError_("timeline %s names a file that is not listed" % timeline.get("id"))
            image = entry_name(f.get("name", ""))
            pivot_x = fnum(f, "pivot_x", 0.0)
            pivot_y = fnum(f, "pivot_y", 1.0)
        pose = Pose(image, fnum(body, "x", 0.0), fnum(body, "y", 0.0), fnum(body, "angle", 0.0),
                    fnum(body, "scale_x", 1.0), fnum(body, "scale_y", 1.0),
                    fnum(body, "pivot_x", pivot_x), fnum(body, "pivot_y", pivot_y), spin)
        keys.append((time, pose))
    keys.sort(key=lambda k: k[0])
    if not keys:
        raise ImportError_("timeline %s has no keys" % timeline.get("id"))
    return keys


def turn(a, b, spin, t):
    """SCML's angle rule, in degrees: spin 0 holds, 1 turns forward, -1 back."""
    if spin == 0:
        return a
    if spin > 0 and b - a < 0:
        b += 360.0
    if spin < 0 and b - a > 0:
        b -= 360.0
    return a + (b - a) * t


def sample(keys, time, length, looping):
    """The timeline's pose at `time`, and the spin that carries it onward."""
    before = None
    for i, (t, pose) in enumerate(keys):
        if t <= time:
            before = i
    if before is None:
        before = len(keys) - 1 if looping else 0
    t0, p0 = keys[before]
    if before + 1 < len(keys):
        t1, p1 = keys[before + 1]
    elif looping:
        t1, p1 = keys[0][0] + length, keys[0][1]
    else:
        return p0
    at = time if time >= t0 else time + length
    f = 0.0 if t1 <= t0 else (at - t0) / float(t1 - t0)
    lerp = lambda a, b: a + (b - a) * f
    return Pose(p0.image, lerp(p0.x, p1.x), lerp(p0.y, p1.y), turn(p0.angle, p1.angle, p0.spin, f),
                lerp(p0.scale_x, p1.scale_x), lerp(p0.scale_y, p1.scale_y),
                lerp(p0.pivot_x, p1.pivot_x), lerp(p0.pivot_y, p1.pivot_y), p0.spin)


def fixed(v):
    k = int(round(v * 32768.0))
    if not -2 ** 31 <= k < 2 ** 31:
        raise ImportError_("value %g does not fit the file's fixed point" % v)
    return struct.pack(">i", k)


def name32(s, what):
    b = s.encode("utf-8")
    if len(b) > 31:
        raise ImportError_("%s name '%s' is longer than 31 bytes" % (what, s))
    return b + b"\0" * (32 - len(b))


def u16(v, what):
    if not 0 <= v <= 0xFFFF:
        raise ImportError_("%s (%d) does not fit in 16 bits" % (what, v))
    return struct.pack(">H", v)


def s16(v):
    return struct.pack(">h", v)


def convert_animation(animation, files):
    name = animation.get("name", "")
    length = inum(animation, "length", 0)
    looping = animation.get("looping", "true").lower() != "false"
    timelines = {}
    order = []
    for tl in animation.findall("timeline"):
        tid = inum(tl, "id", len(order))
        timelines[tid] = read_timeline(tl, files)
        order.append(tid)
    index_of = {tid: i for i, tid in enumerate(order)}

    mainline = animation.find("mainline")
    keys = [] if mainline is None else mainline.findall("key")
    keys.sort(key=lambda k: inum(k, "time", 0))
    times = [inum(k, "time", 0) for k in keys]

    out = bytearray()
    out += name32(name, "animation")
    out += u16(length, "length of " + name)
    out += u16(1 if looping else 0, "looping")
    out += u16(len(keys), "mainline keys of " + name)
    for i, key in enumerate(keys):
        out += u16(times[i], "a mainline key's time")
        bones = key.findall("bone_ref")
        bone_index = {inum(b, "id", n): n for n, b in enumerate(bones)}
        for refs in (key.findall("object_ref"), bones):
            if refs is not bones:
                refs.sort(key=lambda r: inum(r, "z_index", 0))
            out += u16(len(refs), "references")
            for ref in refs:
                tid = inum(ref, "timeline", -1)
                if tid not in index_of:
                    raise ImportError_("animation %s: a reference names timeline %d, which is not there" % (name, tid))
                parent = ref.get("parent")
                parent_index = -1
                if parent is not None:
                    if int(parent) not in bone_index:
                        raise ImportError_("animation %s: a reference's parent bone %s is not in its key" % (name, parent))
                    parent_index = bone_index[int(parent)]
                # Timelines are resampled at every mainline key: key i is
                # the pose (and image) at this key's time.
                out += u16(index_of[tid], "timeline index") + u16(i, "key index") + s16(parent_index)
    out += u16(len(order), "timelines of " + name)
    for tid in order:
        out += u16(len(keys), "timeline keys")
        for t in times:
            p = sample(timelines[tid], t, length, looping)
            out += name32(p.image, "image")
            for v in (math.radians(p.angle), p.pivot_x, p.pivot_y, p.scale_x, p.scale_y, p.x, p.y):
                out += fixed(v)
            out += s16(max(-1, min(1, p.spin)))
    return bytes(out)


def convert(scml_path, entity_name=None):
    root = ET.parse(scml_path).getroot()
    files = read_files(root)
    entities = root.findall("entity")
    if entity_name is not None:
        entities = [e for e in entities if e.get("name") == entity_name]
    if not entities:
        raise ImportError_("no entity%s in the file" % ("" if entity_name is None else " named " + entity_name))
    animations = entities[0].findall("animation")
    out = bytearray(u16(len(animations), "animation count"))
    for a in animations:
        out += convert_animation(a, files)
    used = sorted({f.get("name") for f in files.values() if f.get("name")})
    return bytes(out), used


def find_packer(given):
    packer = packer_path.find_packer(given)
    if not packer:
        raise ImportError_("cannot find atlas_packer; name it with --packer")
    return packer


def pack(scml_path, images, atlas, packer):
    folder = os.path.dirname(os.path.abspath(scml_path))
    with tempfile.TemporaryDirectory() as tmp:
        for image in images:
            source = os.path.join(folder, image)
            target = os.path.join(tmp, os.path.basename(image))
            if os.path.exists(target):
                raise ImportError_("two images are named %s" % os.path.basename(image))
            shutil.copyfile(source, target)
        subprocess.run([packer, tmp, atlas], check=True)


def main(argv):
    parser = argparse.ArgumentParser(description="Convert a Spriter SCML file into an animation file.")
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--entity")
    parser.add_argument("--pack", metavar="ATLAS")
    parser.add_argument("--packer")
    args = parser.parse_args(argv)
    try:
        data, images = convert(args.input, args.entity)
        if args.pack:
            pack(args.input, images, args.pack, find_packer(args.packer))
    except (ImportError_, ET.ParseError, OSError, subprocess.CalledProcessError, ValueError, struct.error) as e:
        print("scml_import: %s: %s" % (args.input, e), file=sys.stderr)
        return 1
    with open(args.output, "wb") as f:
        f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
