#!/bin/sh
# The bunnymark in this engine (bench_bunnymark) and in LÖVE
# (bench/love_bunnymark), one after the other on this machine, under Xvfb:
# frames per second of both and their ratio at 1,000, 2,000, 10,000 and
# 50,000 sprites of 26 x 37 px and of 3 x 4 px (mean of 300 frames; 60 at
# 50,000), then the largest count of large sprites each holds at 60 fps.
# Installs LÖVE when it is missing (the test command never does).
#   bench/bunnymark_vs_love.sh [build dir]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
command -v love >/dev/null || { apt-get install -y -qq --no-install-recommends love >/dev/null; }
run() { SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" "$@" 2>/dev/null; }
fps() { sed -n 's/.*fps=\([0-9.]*\).*/\1/p'; }
for size in large small; do
    for n in 1000 2000 10000 50000; do
        frames=300
        [ "$n" -lt 50000 ] || frames=60
        ours=$(run "$build/bench/bench_bunnymark" "$n" "$size" "$frames")
        theirs=$(run love bench/love_bunnymark "$n" "$size" "$frames" | fps)
        faults=$(echo "$ours" | sed -n 's/.*faults_per_frame=\([0-9.]*\).*/\1/p')
        ours=$(echo "$ours" | fps)
        awk -v n="$n" -v s="$size" -v a="${ours:-0}" -v b="${theirs:-0}" -v f="${faults:--}" 'BEGIN {
            printf "%s %d: zinder %.1f fps, love %.1f fps, ratio %.2f (zinder faults/frame %s)\n", s, n, a, b, (b > 0 ? a / b : 0), f }'
    done
done
ours=$(run "$build/bench/bench_bunnymark" max60 large | sed -n 's/.*n=\([0-9]*\).*/\1/p')
theirs=$(run love bench/love_bunnymark max60 large | sed -n 's/.*n=\([0-9]*\).*/\1/p')
awk -v a="${ours:-0}" -v b="${theirs:-0}" \
    'BEGIN { printf "large sprites at 60 fps: zinder %d, love %d, ratio %.2f\n", a, b, (b > 0 ? a / b : 0) }'
