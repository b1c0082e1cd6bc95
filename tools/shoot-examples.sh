#!/bin/sh
# Takes the pictures of the examples' gallery (examples/README.md): runs
# each example in a virtual X server at 1280 x 720 for a few seconds, as a
# player would start it, and writes its window at half size to
# examples/<name>/screenshot.png. With names given, only those examples;
# otherwise every folder under examples/ that holds resources/init.lua.
#
#   tools/shoot-examples.sh [NAME...]
#   SHOT_AFTER_SECONDS=5 tools/shoot-examples.sh particles
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
build=${BUILD_DIR:-build/release}
seconds=${SHOT_AFTER_SECONDS:-3}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target zinder window_shot
exe=$(realpath "$build/zinder")
shot=$(realpath "$build/window_shot")
if [ $# -eq 0 ]; then
    for init in examples/*/resources/init.lua; do
        set -- "$@" "$(basename "$(dirname "$(dirname "$init")")")"
    done
fi
export SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    exe=$1 shot=$2 seconds=$3
    shift 3
    status=0
    for name in "$@"; do
        "$exe" "examples/$name" >/dev/null 2>&1 &
        pid=$!
        sleep "$seconds"
        if "$shot" "$pid" "examples/$name/screenshot.png" 2; then
            echo "wrote examples/$name/screenshot.png"
        else
            status=1
        fi
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    exit "$status"
' shoot "$exe" "$shot" "$seconds" "$@"
