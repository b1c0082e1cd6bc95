#!/bin/sh
# Remakes the demo's pictures (demo/art/, drawn by tools/make_demo_art.py)
# and packs them into its atlas, demo/resources/sprites.png and .dat. Both
# the pictures and the atlas are checked in, so the demo runs without this;
# run it after changing the art.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target atlas_packer
python3 tools/make_demo_art.py demo/art
"$build/atlas_packer" demo/art demo/resources/sprites
