#!/bin/sh
# Remakes the demo's font atlas, demo/resources/font.png and .dat, from
# DejaVu Sans Bold (Debian's fonts-dejavu-core): tools/font_glyphs renders
# the printable ASCII characters "!" to "~" into a scratch folder as g1.png,
# g2.png, ... (character k of that run is g<k>), and atlas_packer packs them.
# The atlas is checked in, so the demo runs without this.
set -eu
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/release}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target atlas_packer font_glyphs
chars=$(python3 -c "print(''.join(chr(c) for c in range(33, 127)))")
glyphs=$(mktemp -d)
trap 'rm -rf "$glyphs"' EXIT
"$build/font_glyphs" /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf 18 "$chars" "$glyphs" g
"$build/atlas_packer" "$glyphs" demo/resources/font
