#!/bin/sh
# The performance table: each workload as a game folder run by the real
# executable (bench/games/zinder) and the same scene in LÖVE 11.4
# (bench/games/love), run in turn, interleaved, under
# one Xvfb, timed inside the game. Prints a Markdown table of frame times
# (the best of ROUNDS runs each) with the ratio LÖVE / Zinder (above 1:
# Zinder is faster; for memory, Zinder / LÖVE), with the machine's load
# before and after, and writes it as CSV to bench/results/<machine kind>.csv.
# Installs LÖVE when it is missing (the test command never does).
#   bench/vs_love.sh [build dir]
# ROUNDS (2), FRAMES (200 timed frames; a fifth of it at 50,000 sprites) and
# SETTLE (30 frames before timing) shorten a run on a busy machine.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${ROUNDS:-2}
frames_all=${FRAMES:-200}
export BENCH_SETTLE=${SETTLE:-30}
command -v love >/dev/null || { apt-get install -y -qq --no-install-recommends love >/dev/null; }
cores=$(nproc)
cpu=$(sed -n 's/^model name[^:]*: *//p' /proc/cpuinfo | head -1)
kind=$(echo "${cpu}-${cores}core-llvmpipe" | tr -c 'A-Za-z0-9-\n' '-' | tr -s '-' | tr 'A-Z' 'a-z')
mkdir -p bench/results
csv=bench/results/$kind.csv
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# One Xvfb for every run.
display=:97
Xvfb $display -screen 0 1280x720x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb' EXIT
sleep 1
export DISPLAY=$display SDL_AUDIODRIVER=dummy

field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" | head -1; }
zinder() { env "$@" "$build/zinder" bench/games/zinder 2>/dev/null; }
zinder_bound() { env "$@" "$build/zinder" --max-frame-steps 4 bench/games/zinder 2>/dev/null; }
love_game() { env "$@" love bench/games/love 2>/dev/null; }
best() { sort -n | head -1; }

echo "workload,n,zinder_ms,love_ms,ratio,zinder_cpu_ms,love_cpu_ms" >"$csv"
printf '| workload | n | Zinder ms | LÖVE ms | ratio | Zinder CPU ms | LÖVE CPU ms |\n|---|---|---|---|---|---|---|\n'
row() {  # row NAME N ZINDER-RUNNER LOVE-RUNNER ENV...
    name=$1 n=$2 zrun=$3 lrun=$4
    shift 4
    za="" la="" zc="" lc=""
    for _ in $(seq "$rounds"); do
        z=$($zrun BENCH_N="$n" "$@")
        l=$($lrun BENCH_N="$n" "$@")
        za="$za $(echo "$z" | field ms)" zc="$zc $(echo "$z" | field cpu_ms)"
        la="$la $(echo "$l" | field ms)" lc="$lc $(echo "$l" | field cpu_ms)"
    done
    zb=$(echo $za | tr ' ' '\n' | best) lb=$(echo $la | tr ' ' '\n' | best)
    zcb=$(echo $zc | tr ' ' '\n' | best) lcb=$(echo $lc | tr ' ' '\n' | best)
    ratio=$(awk -v a="${zb:-0}" -v b="${lb:-0}" 'BEGIN { if (a > 0) printf "%.2f", b / a; else print "-" }')
    echo "\"$name\",$n,$zb,$lb,$ratio,$zcb,$lcb" >>"$csv"
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$name" "$n" "${zb:--}" "${lb:--}" "$ratio" "${zcb:--}" "${lcb:--}"
}

for size in large small; do
    for n in 1000 10000 50000; do
        frames=$frames_all
        [ "$n" -lt 50000 ] || frames=$((frames_all / 5 + 1))
        row "sprites $size" "$n" zinder love_game BENCH_WORKLOAD=bunnymark BENCH_SIZE=$size BENCH_FRAMES=$frames
    done
done
for n in 1000 10000; do
    for draw in 0 1; do
        row "scripted objects, drawing $( [ $draw = 1 ] && echo on || echo off)" "$n" zinder love_game \
            BENCH_WORKLOAD=scripted BENCH_DRAW=$draw BENCH_FRAMES=$frames_all
        row "scripted objects, drawing $( [ $draw = 1 ] && echo on || echo off), max_frame_steps 4" "$n" \
            zinder_bound love_game BENCH_WORKLOAD=scripted BENCH_DRAW=$draw BENCH_FRAMES=$frames_all
    done
done

# Start-up: from exec to the end of the first frame, an empty game in each.
startup() {
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    echo $(( ($(date +%s%N) - s) / 1000000 ))
}
zs="" ls=""
for _ in $(seq "$rounds"); do
    zs="$zs $(startup "$build/zinder" --frames 1 bench/games/empty)"
    ls="$ls $(startup love bench/games/love_empty)"
done
zb=$(echo $zs | tr ' ' '\n' | best) lb=$(echo $ls | tr ' ' '\n' | best)
ratio=$(awk -v a="$zb" -v b="$lb" 'BEGIN { printf "%.2f", a / b }')
echo "\"start-up, empty game (ms; ratio Zinder / LOVE)\",,$zb,$lb,$ratio,," >>"$csv"
printf '| start-up, empty game (ms; ratio Zinder / LÖVE) | | %s | %s | %s | | |\n' "$zb" "$lb" "$ratio"

# Memory: resident size at the end of a run (kB), Zinder / LÖVE.
for w in "bunnymark BENCH_SIZE=small" "scripted BENCH_DRAW=1"; do
    set -- $w
    z=$(zinder BENCH_WORKLOAD=$1 "$2" BENCH_N=10000 BENCH_FRAMES=20 | field rss_kb)
    l=$(love_game BENCH_WORKLOAD=$1 "$2" BENCH_N=10000 BENCH_FRAMES=20 | field rss_kb)
    echo "memory $1,10000,${z}kB,${l}kB,-,," >>"$csv"
    printf '| memory (%s, resident kB) | 10000 | %s | %s | %s | | |\n' "$1" "$z" "$l" \
        "$(awk -v a="${z:-0}" -v b="$l" 'BEGIN { if (b + 0 > 0) printf "%.2f", a / b; else print "-" }')"
done

# Not yet measured by this harness (rows kept so the table's shape is fixed):
# particles 10k/50k (bench/particles_vs_love.sh measures them through the
# benchmark harness), the 60-fps ceiling (bench/bunnymark_vs_love.sh), a
# 256 x 256 tile map scrolled, physics (1,000 and 5,000 boxes into a pit
# for 10 simulated seconds), start-up of the demo.
for slot in "particles" "sprites at 60 fps (ceiling)" "tile map 256 x 256 scrolled" "physics pit" \
            "start-up, demo"; do
    echo "\"$slot\",,,,,," >>"$csv"
    printf '| %s | | not measured yet | | | | |\n' "$slot"
done
# TEXT WORKLOAD SLOT: 1,000 lines of 40 glyphs from a TrueType font at 18 px
# a frame; added once the engine loads TrueType fonts.
echo "text (slot),,,,,," >>"$csv"
printf '| text, 1,000 lines of 40 glyphs, TrueType 18 px | | (slot) | | | | |\n'

printf '\nMachine: %s, %s cores, Mesa llvmpipe under Xvfb. Load average before: %s; after: %s.\n' \
    "$cpu" "$cores" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "CSV: $csv"
