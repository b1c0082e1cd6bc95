#!/bin/sh
# Remakes the examples' pictures. Each example carries its own copy of what
# it uses, so that its folder alone is a complete game:
#   - the plain shapes drawn by tools/make_example_art.py, packed into
#     resources/shapes.png and .dat of the examples that tint and stretch them;
#   - the demo's sprite atlas and font, copied;
#   - first_game's atlas, packed from the pictures in examples/first_game/art
#     (copies of the demo's, drawn by tools/make_demo_art.py), the way the
#     guide (docs/guide.md) packs it.
# All of it is checked in; run this after changing the art.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target atlas_packer
packer="$build/atlas_packer"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 tools/make_example_art.py "$tmp"
for name in layers input physics_bodies sensors_and_contacts joints raycasts tyres platformer sound; do
    mkdir -p "examples/$name/resources"
    "$packer" "$tmp" "examples/$name/resources/shapes"
done
for name in sprites_and_cameras layers input particles; do
    mkdir -p "examples/$name/resources"
    cp demo/resources/sprites.png demo/resources/sprites.dat "examples/$name/resources/"
done
for name in first_game text_and_fonts sound; do
    mkdir -p "examples/$name/resources"
    cp demo/resources/font.png demo/resources/font.dat "examples/$name/resources/"
done
mkdir -p examples/first_game/art
cp demo/art/*.png examples/first_game/art/
"$packer" examples/first_game/art examples/first_game/resources/sprites
for name in first_game sound; do
    mkdir -p "examples/$name/resources/sounds"
    cp demo/resources/sounds/blip.ogg "examples/$name/resources/sounds/"
done
cp demo/resources/sounds/music.ogg examples/sound/resources/sounds/
