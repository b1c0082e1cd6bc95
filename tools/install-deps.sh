#!/bin/sh
# Installs the Debian packages the engine, its tests and its benchmarks need,
# but only those that are missing, so a second run costs a few dpkg queries.
# (tiled brings the map editor's examples and tmxrasterizer, which the Tiled
# importer's tests draw the examples with and compare against.)
set -eu

PACKAGES="build-essential cmake pkg-config
libsdl2-dev libglew-dev liblua5.2-dev libbox2d-dev
libvorbisidec-dev libogg-dev libsoxr-dev libstb-dev
libgtest-dev libgmock-dev libbenchmark-dev libmimalloc-dev
libx11-dev xvfb xauth libgl1-mesa-dri xdotool
fonts-dejavu-core
tiled"

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done

[ -z "$missing" ] && exit 0

echo "installing:$missing" >&2
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
