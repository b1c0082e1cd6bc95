#!/bin/sh
# Sets up a fresh machine, builds the engine and runs the demo game.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/release -j"$(nproc 2>/dev/null || echo 2)" --target zinder
exec build/release/zinder demo
