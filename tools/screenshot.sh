#!/bin/sh
# Takes the README's picture of the demo: runs the demo in a virtual X
# server at 1280 x 720 for a few seconds and writes its window to
# docs/demo.png (or the file given). The demo runs as a player would run
# it; nothing in it knows that a picture is taken.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
build=${BUILD_DIR:-build/release}
out=$(realpath -m "${1:-docs/demo.png}")
seconds=${SHOT_AFTER_SECONDS:-5}
mkdir -p "$(dirname "$out")"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j2 --target zinder window_shot
exe=$(realpath "$build/zinder")
shot=$(realpath "$build/window_shot")
export SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 1280x720x24" sh -c '
    "$1" demo >/dev/null 2>&1 &
    pid=$!
    sleep "$3"
    status=0
    "$2" "$pid" "$4" || status=$?
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    exit "$status"
' screenshot "$exe" "$shot" "$seconds" "$out"
echo "wrote $out"
