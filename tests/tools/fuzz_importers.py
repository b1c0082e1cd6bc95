#!/usr/bin/env python3
"""Fuzzes the data importers through their command lines.

    fuzz_importers.py [--rounds N] [--seed S] [--packer PATH] [--keep DIR]

Small valid inputs (the Tiled map and tileset under tests/fixtures/tiled/,
any .tmx there too, and tests/data/walker.scml and rider.scml) are damaged by a generator
with a fixed seed: values in the parsed document replaced by values of
other types or out of range, keys and elements dropped, lists cut, and the
text itself cut or with characters changed. Each damaged input goes through
the importer's command-line entry (tools/tiled_import.py,
tools/scml_import.py), run in this process as `python3 tool ...` would run
it. The importer must exit with status 0 or with a message and status 1:
an uncaught exception (a traceback), a hang of more than 10 seconds or any
other status fails the run, and the input that did it is kept (--keep, by
default the scratch folder is kept then) so the case can be replayed.

The test suite runs a short, bounded run (ZINDER_FUZZ_ROUNDS, default 40
inputs per sample); a longer local run is, for example:
    python3 tests/tools/fuzz_importers.py --rounds 5000 --seed 7
"""

import argparse
import contextlib
import copy
import io
import json
import os
import random
import re
import resource
import runpy
import shutil
import signal
import sys
import tempfile
import traceback

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TOOLS = os.path.join(ROOT, "tools")

# Values a damaged document may hold where a number, string or list was.
ODD_VALUES = [None, True, False, 0, -1, 1, 2 ** 31, -(2 ** 31) - 1, 2 ** 64, 65535, 65536, 1e309, -1e309,
              float("nan"), 0.5, -0.5, "", "x", "../../etc/passwd", "\u00e9\u4e2d", [], [0], {}, {"": 0},
              "1e999", "-3", "0x10"]


class Hang(Exception):
    pass


def on_alarm(signum, frame):
    raise Hang()


def mutate_json(doc, rng):
    """A copy of `doc` with one to four structural edits."""
    doc = copy.deepcopy(doc)
    for _ in range(rng.randint(1, 4)):
        # Pick a random container along a random path.
        node, parent, key = doc, None, None
        for _ in range(rng.randint(0, 6)):
            if isinstance(node, dict) and node:
                k = rng.choice(list(node))
                parent, key, node = node, k, node[k]
            elif isinstance(node, list) and node:
                k = rng.randrange(len(node))
                parent, key, node = node, k, node[k]
            else:
                break
        if parent is None:
            continue
        what = rng.randrange(6)
        if what == 0 and isinstance(parent, dict):
            del parent[key]
        elif what == 1 and isinstance(node, list):
            del node[rng.randrange(len(node) + 1):]
        elif what == 2 and isinstance(node, (int, float)) and not isinstance(node, bool):
            parent[key] = rng.choice([node * 1000, -node, node + 1, node - 1, node * 65536, 0])
        elif what == 3 and isinstance(node, list) and node:
            node.append(copy.deepcopy(rng.choice(node)))
        else:
            parent[key] = copy.deepcopy(rng.choice(ODD_VALUES))
    return doc


def mutate_text(text, rng):
    """The text cut, or with characters changed; XML attribute values
    replaced by odd ones."""
    what = rng.randrange(4)
    if what == 0 and text:
        return text[:rng.randrange(len(text))]
    if what == 1:
        values = list(re.finditer(r'="([^"]*)"', text))
        if values:
            m = rng.choice(values)
            odd = rng.choice(["", "-1", "0", "1e309", "nan", "65536", "-2147483649", "x", "99999999999"])
            return text[:m.start(1)] + odd + text[m.end(1):]
    if what == 2:
        # An element dropped: from one tag's start to the next tag's.
        starts = [m.start() for m in re.finditer(r"<[a-z]", text)]
        if len(starts) > 2:
            i = rng.randrange(1, len(starts) - 1)
            return text[:starts[i]] + text[starts[i + 1]:]
    chars = list(text)
    for _ in range(rng.randint(1, 8)):
        if chars:
            chars[rng.randrange(len(chars))] = rng.choice('<>"=/{}[],:0123456789-.ex \n\u00ff')
    return "".join(chars)


def run_tool(tool, args):
    """Runs tools/<tool> as its command line would; its exit status and
    output, or raises what escaped it."""
    out = io.StringIO()
    saved_argv = sys.argv
    sys.argv = [os.path.join(TOOLS, tool)] + args
    status = 0
    try:
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(out):
            runpy.run_path(os.path.join(TOOLS, tool), run_name="__main__")
    except SystemExit as e:
        status = e.code if isinstance(e.code, int) else (0 if e.code is None else 1)
        if not isinstance(e.code, int) and e.code is not None:
            out.write(str(e.code))
    finally:
        sys.argv = saved_argv
    return status, out.getvalue()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=int(os.environ.get("ZINDER_FUZZ_ROUNDS") or 40))
    parser.add_argument("--seed", type=int, default=int(os.environ.get("ZINDER_FUZZ_SEED") or 11))
    parser.add_argument("--packer", help="the atlas_packer executable (default: beside ZINDER_EXE)")
    parser.add_argument("--keep", help="folder for the inputs that failed")
    args = parser.parse_args()

    packer = args.packer
    if not packer and os.environ.get("ZINDER_EXE"):
        packer = os.path.join(os.path.dirname(os.environ["ZINDER_EXE"]), "atlas_packer")
    if not packer or not os.path.exists(packer):
        packer = shutil.which("atlas_packer") or ""

    # A damaged size must not take the machine's memory: past this, the
    # importer's MemoryError counts as a failure like any other traceback.
    limit = 2 << 30
    resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    signal.signal(signal.SIGALRM, on_alarm)
    sys.path.insert(0, TOOLS)

    rng = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="zinder_fuzz_importers_")
    tiled = os.path.join(ROOT, "tests", "fixtures", "tiled")
    for name in os.listdir(tiled):
        shutil.copy(os.path.join(tiled, name), work)
    os.chdir(work)

    samples = []  # (name, tool, text, is_json, args for a damaged file at `path`)
    for name in sorted(os.listdir(tiled)):
        path = os.path.join(tiled, name)
        if name.endswith((".json", ".tmj", ".tmx")):
            pack = ["--packer", packer] if packer else []
            samples.append((name, "tiled_import.py", open(path, encoding="utf-8").read(),
                            name.endswith((".json", ".tmj")), lambda p, pack=pack: pack + [p, "out"]))
        elif name.endswith((".tsj", ".tsx")):
            # A tileset is damaged in place: the map that names it reads it.
            samples.append((name, "tiled_import.py", open(path, encoding="utf-8").read(), name.endswith(".tsj"),
                            None))
    for name in ("walker.scml", "rider.scml"):
        scml = os.path.join(ROOT, "tests", "data", name)
        samples.append((name, "scml_import.py", open(scml, encoding="utf-8").read(), False,
                        lambda p: [p, "out.anim"]))
    maps = [s for s in samples if s[1] == "tiled_import.py" and s[4]]

    failures = 0
    counts = {}
    for name, tool, text, is_json, make_args in samples:
        doc = json.loads(text) if is_json else None
        for round_ in range(args.rounds):
            if is_json and rng.randrange(4) != 0:
                damaged = json.dumps(mutate_json(doc, rng), allow_nan=True)
            else:
                damaged = mutate_text(text, rng)
            if make_args:
                target = "fuzzed" + os.path.splitext(name)[1]
                with open(target, "w", encoding="utf-8") as f:
                    f.write(damaged)
                run_args = make_args(target)
                restore = None
            else:
                # The tileset replaced under its own name, read through a map.
                with open(name, "w", encoding="utf-8") as f:
                    f.write(damaged)
                map_name, map_tool, map_text, _, map_args = maps[0]
                with open("fuzzed_map.json", "w", encoding="utf-8") as f:
                    f.write(map_text)
                run_args = map_args("fuzzed_map.json")
                restore = (name, text)
            what = "%s round %d" % (name, round_)
            signal.alarm(10)
            try:
                status, output = run_tool(tool, run_args)
                signal.alarm(0)
                problem = None if status in (0, 1) else "exit status %r: %s" % (status, output.strip()[-300:])
                if status == 1 and not output.strip():
                    problem = "exit status 1 without a message"
                if "Traceback" in output:
                    problem = "a traceback in its output: " + output.strip()[-600:]
            except Hang:
                problem = "no end after 10 seconds"
            except BaseException:
                signal.alarm(0)
                problem = "uncaught exception:\n" + traceback.format_exc()[-1500:]
            if restore:
                with open(restore[0], "w", encoding="utf-8") as f:
                    f.write(restore[1])
            counts[(name, status if not problem else "failed")] = counts.get((name, status if not problem else "failed"), 0) + 1
            if problem:
                failures += 1
                keep = args.keep or work
                os.makedirs(keep, exist_ok=True)
                kept = os.path.join(keep, "failed_%d_%s" % (failures, name))
                with open(kept, "w", encoding="utf-8") as f:
                    f.write(damaged)
                print("FAIL %s (%s %s), input kept as %s: %s" % (what, tool, " ".join(run_args), kept, problem))
                if failures >= 20:
                    break
    for (name, status), n in sorted(counts.items(), key=str):
        print("%s: %d %s" % (name, n, "imported" if status == 0 else "refused" if status == 1 else status))
    if failures:
        print("%d damaged inputs were not refused cleanly; scratch folder %s" % (failures, work))
        return 1
    os.chdir(ROOT)
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
