#!/bin/sh
# Remakes the engine's test sounds (tests/data/sounds/) and the demo's sounds
# (demo/resources/sounds/): tools/make_sounds.py writes WAV sources, oggenc
# (Debian package vorbis-tools) encodes them. The .ogg files are checked in,
# so neither the tests nor the demo need this; run it after changing a sound.
set -eu
cd "$(dirname "$0")/.."
command -v oggenc >/dev/null || { echo "needs oggenc (apt-get install vorbis-tools)" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 tools/make_sounds.py "$tmp"
enc() { oggenc -Q --serial 1 -q "$3" -o "$2" "$tmp/$1.wav"; }
t=tests/data/sounds
enc sine441_mono_44k "$t/sine441_mono_44k.ogg" 4
enc sine441_mono_22k "$t/sine441_mono_22k.ogg" 4
enc stereo_44k "$t/stereo_44k.ogg" 4
enc loud_mono_44k "$t/loud_mono_44k.ogg" 4
enc music_48k "$t/music_48k.ogg" 2
# Not a sound at all, and a sound cut off after its headers and part of its
# first audio page.
printf 'this is not an Ogg Vorbis file\n' > "$t/not_vorbis.ogg"
head -c 5000 "$t/stereo_44k.ogg" > "$t/truncated.ogg"
enc demo_blip demo/resources/sounds/blip.ogg 3
enc demo_music demo/resources/sounds/music.ogg 2
