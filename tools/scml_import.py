#!/usr/bin/env python3
"""Converts a Spriter SCML file into the engine's skeletal animation file.

    scml_import.py [--entity NAME] [--character-map NAME]... [--pack ATLAS]
                   [--packer PATH] input.scml output

Every animation of the entity (the first one, or the one named by --entity)
becomes an animation of the output file. Images are named after their file
without folder or ".png"; when two files share that name (the same picture
in two folders, as character maps use them), after their folder and file
("heads_blue_face"), or "f<folder>_<file>" when that is longer than 31
characters. With --pack ATLAS the images the SCML file uses are packed into
"ATLAS.png" and "ATLAS.dat" with that packer (--packer names the executable;
by default "atlas_packer" beside the build or on the PATH); images Spriter
packed into texture atlases of its own (TexturePacker JSON, named in the
file's <atlas>) are cut out of them.

File names are always read inside the SCML file's folder: a name starting
with "/" starts there, and ".." never climbs above it.

--character-map NAME applies one of the entity's character maps (skins):
its images replace the ones they map, or hide them. Give it several times
to apply several, in order.

Points and boxes (the timelines of those kinds) are written to
"output.lua", a Lua module of named positions for each animation:
points[name] and boxes[name] hold one {time, x, y, angle} per mainline key
(milliseconds; pixels and radians in the entity's space, y up, carried
through their parent bones), boxes also {w, h} and their pivot. Sounds,
variables, tags and events are left out with a warning.

Sub-entities (timelines of kind "entity": another entity's animation
played inside this one) are baked in, so the engine's file needs nothing
of its own for them: the sub-entity becomes a bone carrying the played
animation's bones and objects (drawn where the sub-entity stands in the
drawing order), whose poses are taken at the time the sub-entity's `t`
(0 to 1 through that animation, interpolated between its keys) points to.
Keys are added where the played animation reaches one of its own keys,
so its motion is kept whole. Its points and boxes are named
"<sub-entity>.<name>". Character maps apply to the imported entity only.
A sub-entity naming an entity or animation the file lacks, or an
animation that plays itself through its sub-entities, is refused.

The engine's file keys every timeline in step with the mainline: key i of
each timeline holds that timeline's pose at the time of mainline key i. The
SCML timelines are sampled at those times (with their own spin rules), so a
timeline keyed at other times still moves the same way between mainline
keys. Angles go from degrees to radians; positions stay in pixels, y up.
"""

import argparse
import bisect
import json
import math
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import packer_path
from tiled_import import lua_value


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

    def __init__(self, image, x, y, angle, scale_x, scale_y, pivot_x, pivot_y, spin, sub=None, t=0.0):
        self.image = image
        self.x, self.y, self.angle = x, y, angle
        self.scale_x, self.scale_y = scale_x, scale_y
        self.pivot_x, self.pivot_y = pivot_x, pivot_y
        self.spin = spin
        # A sub-entity's key: the (entity id, animation id) it plays and how
        # far through that animation it is (0 to 1).
        self.sub, self.t = sub, t


def inside(name):
    """A file name as a path inside the SCML file's folder: a leading "/"
    starts at that folder and ".." stops there."""
    parts = []
    for part in name.replace("\\", "/").split("/"):
        if part in ("", "."):
            continue
        if part == "..":
            if parts:
                parts.pop()
            continue
        parts.append(part)
    if not parts:
        raise ImportError_("the file name %r names no file" % name)
    return "/".join(parts)


def read_files(root):
    """(folder id, file id) -> <file> element, with `path` (inside the
    SCML's folder) and `entry` (its unique atlas entry name) set."""
    files = {}
    for folder in root.findall("folder"):
        for f in folder.findall("file"):
            if f.get("type") == "sound":
                continue
            files[(inum(folder, "id", 0), inum(f, "id", 0))] = f
    bases = {}
    for key, f in files.items():
        f.set("path", inside(f.get("name", "")))
        bases.setdefault(entry_name(f.get("path")), []).append(key)
    for base, keys in bases.items():
        for key in keys:
            name = base
            if len(keys) > 1:
                name = os.path.splitext(files[key].get("path"))[0].replace("/", "_")
                if len(name.encode("utf-8")) > 31:
                    name = "f%d_%d" % key
            files[key].set("entry", name)
    seen = {}
    for key in sorted(files):
        name = files[key].get("entry")
        if name in seen:  # a folder-and-file name met another file's own
            files[key].set("entry", "f%d_%d" % key)
        seen[files[key].get("entry")] = key
    return files


def character_maps(entity, names):
    """(folder, file) -> (folder, file) or None (hidden), from the entity's
    character maps named, applied in order."""
    mapping = {}
    maps = {m.get("name"): m for m in entity.findall("character_map")}
    for name in names:
        if name not in maps:
            raise ImportError_("entity %s has no character map %s (it has: %s)" %
                               (entity.get("name"), name, ", ".join(sorted(maps)) or "none"))
        for m in maps[name].findall("map"):
            source = (inum(m, "folder", 0), inum(m, "file", 0))
            if m.get("target_folder") is None or inum(m, "target_folder", -1) < 0:
                target = None
            else:
                target = (inum(m, "target_folder", 0), inum(m, "target_file", 0))
            # A later map of the image an earlier one swapped in follows it.
            for k, v in list(mapping.items()):
                if v == source:
                    mapping[k] = target
            mapping.setdefault(source, target)
    return mapping


def read_timeline(timeline, files, swaps):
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
            ref = (inum(body, "folder", 0), inum(body, "file", 0))
            ref = swaps.get(ref, ref)
            f = files.get(ref) if ref else None
            if ref and f is None:
                raise ImportError_("timeline %s names a file that is not listed" % timeline.get("id"))
            image = f.get("entry") if f is not None else ""
            if f is not None:
                pivot_x = fnum(f, "pivot_x", 0.0)
                pivot_y = fnum(f, "pivot_y", 1.0)
        sub = None
        if timeline.get("object_type") == "entity":
            sub = (inum(body, "entity", 0), inum(body, "animation", 0))
        pose = Pose(image, fnum(body, "x", 0.0), fnum(body, "y", 0.0), fnum(body, "angle", 0.0),
                    fnum(body, "scale_x", 1.0), fnum(body, "scale_y", 1.0),
                    fnum(body, "pivot_x", pivot_x), fnum(body, "pivot_y", pivot_y), spin,
                    sub, fnum(body, "t", 0.0))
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
                lerp(p0.pivot_x, p1.pivot_x), lerp(p0.pivot_y, p1.pivot_y), p0.spin,
                p0.sub, lerp(p0.t, p1.t))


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


def compose(parent, pose):
    """A pose carried through its parent's (x, y, degrees, scale x, scale y)."""
    px, py, pa, psx, psy = parent
    x, y = pose.x * psx, pose.y * psy
    a = math.radians(pa)
    angle = pa + pose.angle if psx * psy >= 0 else pa - pose.angle
    return (px + x * math.cos(a) - y * math.sin(a), py + x * math.sin(a) + y * math.cos(a), angle,
            psx * pose.scale_x, psy * pose.scale_y)


class Track:
    """One timeline of an animation with its sub-entities baked in: its kind
    ("sprite", "bone", "point", "box" or "entity"), its name, a box's size
    and `at(time)`, its pose at any time of that animation."""

    def __init__(self, kind, name, size, at):
        self.kind, self.name, self.size, self.at = kind, name, size, at


class Flat:
    """An SCML animation with the animations its sub-entities play baked
    in. A sub-entity becomes a bone (its key's position, angle and scale)
    that carries the played animation's bones and objects; their tracks
    follow the animation's own, named "<sub-entity>.<timeline>", posed at
    the time the sub-entity's `t` (0 to 1, interpolated between its keys
    as positions are) points to in the played animation. `breaks` are the
    times that need a key of their own: the mainline's, the sub-entities'
    keys, and the times a played animation reaches one of its own breaks
    (there its hierarchy may change and its motion bends)."""

    def __init__(self, baker, entity, animation):
        self.name = animation.get("name", "")
        self.length = inum(animation, "length", 0)
        self.looping = animation.get("looping", "true").lower() != "false"
        swaps = baker.swaps if entity is baker.top else {}
        info = {o.get("name"): (fnum(o, "w", 0.0), fnum(o, "h", 0.0)) for o in entity.findall("obj_info")
                if o.get("type") == "box"}
        self.tracks = []
        self.scml = {}  # SCML timeline id -> (track index, keys, kind, name)
        for tl in animation.findall("timeline"):
            tid = inum(tl, "id", len(self.tracks))
            kind = tl.get("object_type", "sprite")
            tname = tl.get("name", "timeline%d" % tid)
            keys = read_timeline(tl, baker.files, swaps)
            self.scml[tid] = (len(self.tracks), keys, kind, tname)
            self.tracks.append(Track(kind, tname, info.get(tname, (0.0, 0.0)),
                                     lambda time, keys=keys: sample(keys, time, self.length, self.looping)))
        for tag in ("soundline", "eventline", "varline", "meta", "gline"):
            if animation.find(tag) is not None:
                print("scml_import: warning: animation %s: its %ss are left out" % (self.name, tag), file=sys.stderr)

        mainline = animation.find("mainline")
        self.keys = [] if mainline is None else mainline.findall("key")
        self.keys.sort(key=lambda k: inum(k, "time", 0))
        self.key_times = [inum(k, "time", 0) for k in self.keys]

        breaks = set(self.key_times)
        self.children = {}  # (timeline id, (entity id, animation id)) -> (Flat, first track)
        for tid, (_, keys, kind, tname) in list(self.scml.items()):
            if kind != "entity":
                continue
            for sub in sorted({pose.sub for _, pose in keys}):
                child = baker.played(self, tname, sub)
                self.children[(tid, sub)] = (child, len(self.tracks))
                for track in child.tracks:
                    self.tracks.append(Track(
                        track.kind, tname + "." + track.name, track.size,
                        lambda time, track=track, keys=keys, child=child: track.at(self.child_time(keys, child, time))))
            breaks.update(t for t, _ in keys)
            breaks.update(self.crossings(tid, keys))
        self.breaks = sorted(breaks)

    def time_at(self, fraction):
        """The time `fraction` (0 to 1, clamped) of the way through."""
        return min(max(fraction, 0.0), 1.0) * self.length

    def child_time(self, keys, child, time):
        """Where in `child` the sub-entity with these keys is at `time`."""
        return child.time_at(sample(keys, time, self.length, self.looping).t)

    def crossings(self, tid, keys):
        """The times between the sub-entity's keys at which its animation
        passes one of that animation's breaks (rounded up to whole ms)."""
        spans = [(keys[i][0], keys[i][1], keys[i + 1][0], keys[i + 1][1]) for i in range(len(keys) - 1)]
        if self.looping and self.length > 0 and keys:
            spans.append((keys[-1][0], keys[-1][1], keys[0][0] + self.length, keys[0][1]))
        times = []
        for t0, p0, t1, p1 in spans:
            child = self.children[(tid, p0.sub)][0]
            c0, c1 = child.time_at(p0.t), child.time_at(p1.t)
            if t1 <= t0 or c0 == c1:
                continue
            for b in child.breaks:
                if min(c0, c1) < b < max(c0, c1):
                    at = min(int(math.ceil(t0 + (b - c0) / (c1 - c0) * (t1 - t0) - 1e-9)), t1)
                    times.append(at % self.length if self.looping and self.length > 0 else at)
        return times

    def key_at(self, time):
        """The mainline key in effect at `time`, as the engine picks it."""
        if not self.keys:
            return None
        if time < self.key_times[0]:
            return self.keys[-1] if self.looping else self.keys[0]
        return self.keys[bisect.bisect_right(self.key_times, time) - 1]

    def structure(self, time):
        """The hierarchy at `time`: objects in drawing order and bones, each
        (track index, parent bone index or -1)."""
        objects, bones = [], []
        key = self.key_at(time)
        if key is None:
            return objects, bones
        bone_refs = key.findall("bone_ref")
        bone_index = {inum(b, "id", n): n for n, b in enumerate(bone_refs)}

        def timeline_of(ref):
            tid = inum(ref, "timeline", -1)
            if tid not in self.scml:
                raise ImportError_("animation %s: a reference names timeline %d, which is not there" % (self.name, tid))
            return self.scml[tid]

        def parent_of(ref):
            parent = ref.get("parent")
            if parent is None:
                return -1
            if int(parent) not in bone_index:
                raise ImportError_("animation %s: a reference's parent bone %s is not in its key" % (self.name, parent))
            return bone_index[int(parent)]

        for ref in bone_refs:
            bones.append((timeline_of(ref)[0], parent_of(ref)))
        for ref in sorted(key.findall("object_ref"), key=lambda r: inum(r, "z_index", 0)):
            index, keys, kind, _ = timeline_of(ref)
            if kind != "entity":
                objects.append((index, parent_of(ref)))
                continue
            # The sub-entity's bone, then the played animation's hierarchy
            # hung from it; its objects take the sub-entity's place in the
            # drawing order.
            carrier = len(bones)
            bones.append((index, parent_of(ref)))
            tid = inum(ref, "timeline", -1)
            child, first_track = self.children[(tid, sample(keys, time, self.length, self.looping).sub)]
            child_objects, child_bones = child.structure(self.child_time(keys, child, time))
            first_bone = len(bones)
            moved = lambda r: (first_track + r[0], first_bone + r[1] if r[1] >= 0 else carrier)
            bones.extend(moved(b) for b in child_bones)
            objects.extend(moved(o) for o in child_objects)
        return objects, bones


class Baker:
    """Flattens the animations of one entity, and those its sub-entities
    play, each once."""

    def __init__(self, root, files, swaps, top):
        self.entities = {inum(e, "id", n): e for n, e in enumerate(root.findall("entity"))}
        self.files, self.swaps, self.top = files, swaps, top
        self.done, self.open = {}, set()

    def flatten(self, entity, animation):
        key = (id(entity), id(animation))
        if key in self.open:
            raise ImportError_("animation %s of entity %s plays itself through its sub-entities"
                               % (animation.get("name", ""), entity.get("name", "")))
        if key not in self.done:
            self.open.add(key)
            self.done[key] = Flat(self, entity, animation)
            self.open.discard(key)
        return self.done[key]

    def played(self, parent, timeline, sub):
        entity = self.entities.get(sub[0])
        if entity is None:
            raise ImportError_("animation %s: sub-entity %s plays entity %d, which is not in the file"
                               % (parent.name, timeline, sub[0]))
        animations = {inum(a, "id", n): a for n, a in enumerate(entity.findall("animation"))}
        if sub[1] not in animations:
            raise ImportError_("animation %s: sub-entity %s plays animation %d of entity %s, which has none of that id"
                               % (parent.name, timeline, sub[1], entity.get("name", "")))
        return self.flatten(entity, animations[sub[1]])


def named_positions(flat, times, structures):
    """Points and boxes at every key, carried through their bones."""
    points, boxes = {}, {}
    for i, time in enumerate(times):
        objects, bones = structures[i]
        cache = {}

        def world(track, parent, depth=0):
            if parent < 0 or depth > len(bones):
                base = (0.0, 0.0, 0.0, 1.0, 1.0)
            else:
                if parent not in cache:
                    cache[parent] = world(bones[parent][0], bones[parent][1], depth + 1)
                base = cache[parent]
            return compose(base, flat.tracks[track].at(time))

        for track, parent in objects:
            kind, tname, size = flat.tracks[track].kind, flat.tracks[track].name, flat.tracks[track].size
            if kind not in ("point", "box"):
                continue
            x, y, angle, sx, sy = world(track, parent)
            at = {"time": time, "x": round(x, 3), "y": round(y, 3), "angle": round(math.radians(angle), 5)}
            if kind == "point":
                points.setdefault(tname, []).append(at)
            else:
                box = boxes.setdefault(tname, {"w": size[0] * abs(sx), "h": size[1] * abs(sy), "keys": []})
                box["keys"].append(at)
    return points, boxes


def convert_animation(flat):
    times = flat.breaks
    structures = [flat.structure(t) for t in times]
    positions = named_positions(flat, times, structures)

    out = bytearray()
    out += name32(flat.name, "animation")
    out += u16(flat.length, "length of " + flat.name)
    out += u16(1 if flat.looping else 0, "looping")
    out += u16(len(times), "mainline keys of " + flat.name)
    for i, (objects, bones) in enumerate(structures):
        out += u16(times[i], "a mainline key's time")
        for refs in (objects, bones):
            out += u16(len(refs), "references")
            for track, parent in refs:
                # Every track is sampled at every key: key i is the pose
                # (and image) at this key's time.
                out += u16(track, "timeline index") + u16(i, "key index") + s16(parent)
    out += u16(len(flat.tracks), "timelines of " + flat.name)
    for track in flat.tracks:
        out += u16(len(times), "timeline keys")
        for t in times:
            p = track.at(t)
            out += name32(p.image, "image")
            for v in (math.radians(p.angle), p.pivot_x, p.pivot_y, p.scale_x, p.scale_y, p.x, p.y):
                out += fixed(v)
            out += s16(max(-1, min(1, p.spin)))
    return bytes(out), positions


def convert(scml_path, entity_name=None, character_map_names=()):
    root = ET.parse(scml_path).getroot()
    files = read_files(root)
    entities = root.findall("entity")
    if entity_name is not None:
        entities = [e for e in entities if e.get("name") == entity_name]
    if not entities:
        raise ImportError_("no entity%s in the file" % ("" if entity_name is None else " named " + entity_name))
    entity = entities[0]
    swaps = character_maps(entity, character_map_names)
    baker = Baker(root, files, swaps, entity)
    animations = entity.findall("animation")
    out = bytearray(u16(len(animations), "animation count"))
    positions = {}
    for a in animations:
        data, (points, boxes) = convert_animation(baker.flatten(entity, a))
        out += data
        if points or boxes:
            positions[a.get("name", "")] = {"points": points, "boxes": boxes}
    # Every picture the file lists: a character map may swap any in.
    used = [files[k] for k in sorted(files)]
    return bytes(out), used, positions


def find_packer(given):
    packer = packer_path.find_packer(given)
    if not packer:
        raise ImportError_("cannot find atlas_packer; name it with --packer")
    return packer


def spriter_atlases(root, folder):
    """Picture path (inside the folder) -> (sheet path, frame record), from
    the TexturePacker JSON atlases the SCML file names."""
    frames = {}
    for atlas in root.findall("atlas"):
        for i in atlas.findall("i"):
            path = os.path.join(folder, inside(i.get("name", "")))
            with open(path) as f:
                doc = json.load(f)
            sheet = os.path.join(os.path.dirname(path), inside(doc.get("meta", {}).get("image", "")))
            records = doc.get("frames", {})
            if isinstance(records, list):  # TexturePacker's "array" form
                records = {r.get("filename"): r for r in records}
            for name, record in records.items():
                frames[inside(name)] = (sheet, record)
    return frames


def pack(scml_path, images, atlas, packer):
    folder = os.path.dirname(os.path.abspath(scml_path))
    root = ET.parse(scml_path).getroot()
    sheets = spriter_atlases(root, folder)
    lines = []
    for f in images:
        path = f.get("path")
        if path in sheets:
            sheet, r = sheets[path]
            # The frame's size is the picture's; a rotated one lies in the
            # sheet turned a quarter clockwise, its sides swapped.
            fr = r["frame"]
            w, h = fr["w"], fr["h"]
            sheet_w, sheet_h = (h, w) if r.get("rotated") else (w, h)
            line = [f.get("entry"), sheet, "rect=%d,%d,%d,%d" % (fr["x"], fr["y"], sheet_w, sheet_h)]
            if r.get("rotated"):
                line.append("flip=dv")
            if r.get("trimmed"):
                src, size = r["spriteSourceSize"], r["sourceSize"]
                left, top = src["x"], src["y"]
                right, bottom = size["w"] - left - w, size["h"] - top - h
                line.append("pad=%d,%d,%d,%d" % (left, bottom, right, top))
            lines.append("\t".join(line))
        else:
            lines.append("%s\t%s" % (f.get("entry"), os.path.join(folder, path)))
    with tempfile.TemporaryDirectory() as tmp:
        listing = os.path.join(tmp, "entries.txt")
        with open(listing, "w") as out:
            out.write("\n".join(lines) + "\n")
        result = subprocess.run([packer, "--list", listing, atlas], capture_output=True, text=True)
        if result.returncode != 0:
            raise ImportError_("the atlas packer failed: " + result.stderr.strip())


def write_positions(path, scml_path, positions):
    with open(path, "w") as f:
        f.write("-- Points and boxes of %s's animations, written by tools/scml_import.py:\n"
                "-- one {time, x, y, angle} per mainline key, pixels and radians in the\n"
                "-- entity's space, y up.\n" % os.path.basename(scml_path))
        f.write("return " + lua_value(positions, "") + "\n")


def main(argv):
    parser = argparse.ArgumentParser(description="Convert a Spriter SCML file into an animation file.")
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--entity")
    parser.add_argument("--character-map", action="append", default=[], metavar="NAME")
    parser.add_argument("--pack", metavar="ATLAS")
    parser.add_argument("--packer")
    args = parser.parse_args(argv)
    try:
        data, images, positions = convert(args.input, args.entity, args.character_map)
        if args.pack:
            pack(args.input, images, args.pack, find_packer(args.packer))
        with open(args.output, "wb") as f:
            f.write(data)
        if positions:
            write_positions(os.path.splitext(args.output)[0] + ".lua", args.input, positions)
    except (ImportError_, ET.ParseError, OSError, subprocess.CalledProcessError, ValueError, KeyError, struct.error, LookupError) as e:
        print("scml_import: %s: %s" % (args.input, e), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
