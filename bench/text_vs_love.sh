#!/bin/sh
# The text bench in this engine (bench_text) and in LÖVE (bench/love_text),
# one after the other on this machine, under Xvfb: frames per second of both
# and their ratio at 100, 1,000 and 3,000 lines of 44 characters a frame,
# the same font file at the same size (mean of 100 frames after 10).
# Installs LÖVE when it is missing (the test command never does).
#   bench/text_vs_love.sh [build dir]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
command -v love >/dev/null || { apt-get install -y -qq --no-install-recommends love >/dev/null; }
run() { SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" "$@" 2>/dev/null; }
fps() { sed -n 's/.*fps=\([0-9.]*\).*/\1/p'; }
for n in ${LINES:-100 1000 3000}; do
    ours=$(run "$build/bench/bench_text" "$n" 100 | fps)
    theirs=$(run love bench/love_text "$n" 100 | fps)
    awk -v n="$n" -v a="${ours:-0}" -v b="${theirs:-0}" 'BEGIN {
        printf "%d lines: zinder %.1f fps, love %.1f fps, ratio %.2f\n", n, a, b, (b > 0 ? a / b : 0) }'
done
