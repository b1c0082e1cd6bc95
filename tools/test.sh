#!/bin/sh
# Sets up a fresh machine, builds and runs every test: once in an optimised
# build, then again built with AddressSanitizer and UndefinedBehaviorSanitizer.
# Tests that open a window run under Xvfb with Mesa's software GL; sound goes
# to SDL's dummy driver.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
run_suite() {
    dir=$1
    shift
    cmake -S . -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    SDL_AUDIODRIVER=dummy ZINDER_NO_MESSAGE_BOX=1 \
        xvfb-run -a -s "-screen 0 1280x720x24" \
        ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 300
}

run_suite build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZINDER_WERROR=ON
# Leak checking is off: Mesa and SDL keep process-lifetime allocations.
ASAN_OPTIONS=detect_leaks=0:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build/sanitize -DCMAKE_BUILD_TYPE=Debug -DZINDER_SANITIZE=ON -DZINDER_BENCH=OFF -DZINDER_WERROR=ON
echo "all tests passed"
