#!/bin/sh
# The performance table: each workload as a game folder run by the real
# executable (bench/games/zinder) and the same scene in LÖVE 11.4
# (bench/games/love), run in turn, interleaved, under one Xvfb, timed
# inside the game. Prints a Markdown table (the best of ROUNDS runs each,
# with the machine's load before and after) and writes it as CSV to
# bench/results/<machine kind>.csv. Most rows are frame times in ms with
# the ratio LÖVE / Zinder (above 1: Zinder is faster); a row whose figure
# grows with speed (the 60-fps ceiling, physics' simulated seconds per CPU
# second) gives Zinder / LÖVE (above 1: Zinder is faster still); start-up
# and memory give Zinder / LÖVE (below 1: Zinder is quicker or smaller).
# Installs LÖVE when it is missing (the test command never does).
#   bench/vs_love.sh [build dir]
# ROUNDS (2), FRAMES (200 timed frames; a fifth of it at 50,000 sprites) and
# SETTLE (30 frames before timing) shorten a run on a busy machine. The pit
# rows run PIT_ROUNDS times (1): 5,000 boxes take LÖVE minutes of CPU a run.
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${ROUNDS:-2}
row_rounds=$rounds  # what row() runs; the pit rows lower it
frames_all=${FRAMES:-200}
export BENCH_SETTLE=${SETTLE:-30}
export BENCH_FONT="$PWD/demo/resources/DejaVuSans.ttf"
command -v love >/dev/null || { apt-get install -y -qq --no-install-recommends love >/dev/null; }
cores=$(nproc)
cpu=$(sed -n 's/^model name[^:]*: *//p' /proc/cpuinfo | head -1)
kind=$(echo "${cpu}-${cores}core-llvmpipe" | tr -c 'A-Za-z0-9-\n' '-' | tr -s '-' | tr 'A-Z' 'a-z')
mkdir -p bench/results
csv=bench/results/$kind.csv
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# One Xvfb for every run, on a display number it picks itself (free).
numfile=$(mktemp)
Xvfb -displayfd 1 -screen 0 1280x720x24 >"$numfile" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb; rm -f "$numfile"' EXIT
for _ in $(seq 50); do [ -s "$numfile" ] && break; sleep 0.1; done
display=:$(head -1 "$numfile")
# Sound goes nowhere in both: SDL's dummy driver, OpenAL's null one.
export DISPLAY=$display SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null

field() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" | head -1; }

# Runners: each runs one engine once, with the environment assignments it
# is given, and prints that run's line of figures (KEY=value ...).
zinder() { env "$@" "$build/zinder" bench/games/zinder 2>/dev/null; }
zinder_bound() { env "$@" "$build/zinder" --max-frame-steps 4 bench/games/zinder 2>/dev/null; }
love_game() { env "$@" love bench/games/love 2>/dev/null; }
# Start-up: from exec to the end of the first frame presented.
startup() {
    s=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    echo "start ms=$(( ($(date +%s%N) - s) / 1000000 ))"
}
zinder_empty() { startup env "$@" "$build/zinder" --frames 1 bench/games/empty; }
love_empty() { startup env "$@" love bench/games/love_empty; }
zinder_demo() { startup env "$@" "$build/zinder" --frames 1 demo; }
love_demo() { startup env "$@" love bench/games/love_demo; }
# ceiling RUNNER ENV...: the largest BENCH_N at which RUNNER's frames take
# at most 1/60 s, found from 1,000 by doubling (or halving) until a run
# crosses it, then bisecting to within 2 %, one run a try.
ceiling() {
    run=$1
    shift
    lo=0 hi=0 n=1000
    while [ "$n" -ge 1 ]; do
        ms=$($run "$@" BENCH_N="$n" | field ms)
        if awk -v m="${ms:-1e9}" 'BEGIN { exit !(m <= 1000 / 60) }'; then lo=$n; else hi=$n; fi
        if [ "$hi" = 0 ]; then
            n=$((n * 2))
        elif [ "$lo" = 0 ]; then
            n=$((n / 2))
        elif [ $((hi - lo)) -le $((hi / 50)) ]; then
            break
        else
            n=$(((lo + hi) / 2))
        fi
    done
    echo "ceiling n60=$lo"
}

# One row of the table:
#   row NAME N ZINDER-RUNNER LOVE-RUNNER FIGURE ENV...
# runs both runners row_rounds times in turn with BENCH_N=N and ENV, and keeps
# the best of each. FIGURE is KEY:BETTER:RATIO: the field compared, whether
# low or high is better, and the ratio printed (lz LÖVE / Zinder, zl
# Zinder / LÖVE). The CPU columns are each run's cpu_ms, the least kept.
echo "workload,n,zinder,love,ratio,zinder_cpu_ms,love_cpu_ms" >"$csv"
printf '| workload | n | Zinder | LÖVE | ratio | Zinder CPU ms | LÖVE CPU ms |\n|---|---|---|---|---|---|---|\n'
best() {  # best low|high VALUES...
    order=$1
    shift
    printf '%s\n' "$@" | grep . | if [ "$order" = high ]; then sort -g | tail -1; else sort -g | head -1; fi
}
row() {
    name=$1 n=$2 zrun=$3 lrun=$4 figure=$5
    shift 5
    key=${figure%%:*} order=${figure#*:} ratio_of=${figure##*:}
    order=${order%%:*}
    za="" la="" zc="" lc=""
    for _ in $(seq "$row_rounds"); do
        z=$($zrun BENCH_N="$n" "$@")
        l=$($lrun BENCH_N="$n" "$@")
        za="$za $(echo "$z" | field "$key")" zc="$zc $(echo "$z" | field cpu_ms)"
        la="$la $(echo "$l" | field "$key")" lc="$lc $(echo "$l" | field cpu_ms)"
    done
    zb=$(best "$order" $za) lb=$(best "$order" $la)
    zcb=$(best low $zc) lcb=$(best low $lc)
    ratio=$(awk -v z="${zb:-0}" -v l="${lb:-0}" -v r="$ratio_of" 'BEGIN {
        a = (r == "lz") ? l : z; b = (r == "lz") ? z : l
        if (a > 0 && b > 0) printf "%.2f", a / b; else print "-" }')
    echo "\"$name\",$n,$zb,$lb,$ratio,$zcb,$lcb" >>"$csv"
    printf '| %s | %s | %s | %s | %s | %s | %s |\n' "$name" "$n" "${zb:--}" "${lb:--}" "$ratio" "${zcb:--}" \
        "${lcb:--}"
}

for size in large small; do
    for n in 1000 10000 50000; do
        frames=$frames_all
        [ "$n" -lt 50000 ] || frames=$((frames_all / 5 + 1))
        row "sprites $size (ms a frame)" "$n" zinder love_game ms:low:lz BENCH_WORKLOAD=bunnymark \
            BENCH_SIZE=$size BENCH_FRAMES=$frames
    done
done
row "large sprites at 60 fps (ceiling: sprites)" "" "ceiling zinder" "ceiling love_game" n60:high:zl \
    BENCH_WORKLOAD=bunnymark BENCH_SIZE=large BENCH_SETTLE=10 BENCH_FRAMES=60
for n in 10000 50000; do
    row "particles (ms a frame)" "$n" zinder love_game ms:low:lz BENCH_WORKLOAD=particles \
        BENCH_FRAMES=$frames_all
done
row "text, 40 glyphs a line, TrueType 18 px (ms a frame)" 1000 zinder love_game ms:low:lz \
    BENCH_WORKLOAD=text BENCH_FRAMES=$((frames_all / 2))
row "tile map 256 x 256 of 16 px, scrolled (ms a frame)" 65536 zinder love_game ms:low:lz \
    BENCH_WORKLOAD=tilemap BENCH_FRAMES=$frames_all
row_rounds=${PIT_ROUNDS:-1}
for n in 1000 5000; do
    row "physics pit, 10 s, drawing off (simulated s per CPU s)" "$n" zinder love_game sim_per_cpu:high:zl \
        BENCH_WORKLOAD=pit BENCH_DRAW=0
done
row_rounds=$rounds
for n in 1000 10000; do
    for draw in 0 1; do
        on=$([ $draw = 1 ] && echo on || echo off)
        row "scripted objects, drawing $on (ms a frame)" "$n" zinder love_game ms:low:lz \
            BENCH_WORKLOAD=scripted BENCH_DRAW=$draw BENCH_FRAMES=$frames_all
        row "scripted objects, drawing $on, max_frame_steps 4 (ms a frame)" "$n" zinder_bound love_game \
            ms:low:lz BENCH_WORKLOAD=scripted BENCH_DRAW=$draw BENCH_FRAMES=$frames_all
        # Each object moved every third step (frame_skip 3, the objects taking
        # turns): about once a 60-fps frame, as LÖVE's update(dt) moves it.
        row "scripted objects, drawing $on, frame_skip 3 (ms a frame)" "$n" zinder love_game ms:low:lz \
            BENCH_WORKLOAD=scripted BENCH_DRAW=$draw BENCH_SKIP=3 BENCH_FRAMES=$frames_all
    done
done
row "start-up, empty game (ms)" "" zinder_empty love_empty ms:low:zl
row "start-up, demo (ms)" "" zinder_demo love_demo ms:low:zl
row "memory, sprites (resident kB)" 10000 zinder love_game rss_kb:low:zl BENCH_WORKLOAD=bunnymark \
    BENCH_SIZE=small BENCH_FRAMES=20
row "memory, scripted objects (resident kB)" 10000 zinder love_game rss_kb:low:zl BENCH_WORKLOAD=scripted \
    BENCH_DRAW=1 BENCH_FRAMES=20

printf '\nMachine: %s, %s cores, Mesa llvmpipe under Xvfb. Load average before: %s; after: %s.\n' \
    "$cpu" "$cores" "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "CSV: $csv"
