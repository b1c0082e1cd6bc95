#!/bin/sh
# Remakes the small font files the tests and examples read, cut down from
# Debian's fonts (fonts-dejavu-core, fonts-droid-fallback) with pyftsubset
# (python3-fonttools: the system python3) to the characters they use, so the repository holds
# kilobytes instead of megabytes and needs no system fonts:
#   tests/data/fonts/DejaVuSans-subset.ttf          U+0020-U+00FF, U+FFFD
#   tests/data/fonts/DejaVuSans-Oblique-subset.ttf  U+0020-U+007E
#   tests/data/fonts/DroidSansFallback-subset.ttf   日本語 and the ASCII it has
#   examples/text_and_fonts/resources/DejaVuSans.ttf, demo/resources/DejaVuSans.ttf
#                                                   U+0020-U+017F
# Their licences sit beside them (LICENSE-DejaVu.txt, LICENSE-Droid.txt).
set -eu
cd "$(dirname "$0")/.."
# Only this script needs them (the tests read the files it made), so they
# are installed here when missing, not by tools/install-deps.sh.
for p in fonts-droid-fallback python3-fonttools; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
        apt-get install -y -qq --no-install-recommends "$p" >/dev/null
done
dejavu=/usr/share/fonts/truetype/dejavu
droid=/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf
out=tests/data/fonts
subset() { /usr/bin/python3 -m fontTools.subset "$1" --unicodes="$2" --output-file="$3" --layout-features='*' --no-hinting --notdef-outline; }
subset "$dejavu/DejaVuSans.ttf" "U+0020-00FF,U+FFFD" "$out/DejaVuSans-subset.ttf"
subset "$dejavu/DejaVuSans-Oblique.ttf" "U+0020-007E" "$out/DejaVuSans-Oblique-subset.ttf"
subset "$droid" "U+0020-007E,U+65E5,U+672C,U+8A9E" "$out/DroidSansFallback-subset.ttf"
cp /usr/share/doc/fonts-dejavu-core/copyright "$out/LICENSE-DejaVu.txt"
cp /usr/share/doc/fonts-droid-fallback/copyright "$out/LICENSE-Droid.txt"
for game in examples/text_and_fonts demo; do
    subset "$dejavu/DejaVuSans.ttf" "U+0020-017F,U+FFFD" "$game/resources/DejaVuSans.ttf"
    cp /usr/share/doc/fonts-dejavu-core/copyright "$game/resources/LICENSE-DejaVu.txt"
done
