#!/bin/sh
# Remakes the demo's pictures (demo/art/, drawn by tools/make_demo_art.py)
# and packs them into its atlas, demo/resources/sprites.png and .dat. Both
# the pictures and the atlas are checked in, so the demo runs without this;
# run it after changing the art. The tile room's map (demo/art/tiles_room/,
# drawn by tools/make_tiles_room.py) is imported into resources/room_map.*.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target atlas_packer
python3 tools/make_demo_art.py demo/art
"$build/atlas_packer" demo/art demo/resources/sprites
python3 tools/make_tiles_room.py demo/art/tiles_room
packer="$(cd "$build" && pwd)/atlas_packer"
(cd demo && python3 ../tools/tiled_import.py --packer "$packer" art/tiles_room/tiles_room.tmx resources/room_map)
