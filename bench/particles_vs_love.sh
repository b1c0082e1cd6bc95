#!/bin/sh
# Frames per second of the same particle workload in this engine
# (bench_particles) and in LÖVE's built-in particle system, one after the
# other on this machine, under Xvfb, with the ratio. Installs LÖVE when it
# is missing (the test command never does).
#   bench/particles_vs_love.sh [build dir]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
command -v love >/dev/null || { apt-get install -y -qq --no-install-recommends love >/dev/null; }
run() { SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x720x24" "$@"; }
ours=$(run "$build/bench/bench_particles" --benchmark_filter=ParticleFrame 2>/dev/null |
       sed -n 's/.*BM_ParticleFrame\/\([0-9]*\)\/.*fps=\([0-9.]*\).*/\1 \2/p')
echo "$ours" | while read -r n fps; do
    theirs=$(run love bench/love_particles "$n" 2>/dev/null | sed -n 's/.*fps=\([0-9.]*\).*/\1/p')
    awk -v n="$n" -v a="$fps" -v b="$theirs" \
        'BEGIN { printf "particles %d: zinder %.1f fps, love %.1f fps, ratio %.2f\n", n, a, b, a / b }'
done
