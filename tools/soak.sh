#!/bin/bash
# Soak: runs the demo, then each example, for a given time with random keys,
# pointer moves and clicks sent through the X server, and records the
# engine's resident memory every few seconds. A game that ends early or
# does not end cleanly (status 0) after SIGTERM, the ordinary quit, fails
# the soak; so does memory that keeps growing (see MAX_GROWTH below).
#
#   tools/soak.sh [-t SECONDS] [-e SECONDS] [-i SECONDS] [-o LOG] [-s SEED] [GAME...]
#
#   -t  how long the demo (or the first GAME) runs; 1800 by default
#   -e  how long every further game runs; 60 by default (0: none)
#   -i  seconds between memory samples; 5 by default
#   -o  the memory log, one line per sample: game, seconds, resident KiB;
#       soak-memory.log by default
#   -s  the seed of the random input, so a run can be repeated; 1 by default
#   GAME  game folders; the demo and every examples/* folder by default
#
# It needs xdotool and, without a display, xvfb-run (tools/install-deps.sh
# installs both) and a release build (build/release/zinder, or ZINDER=path).
# Example: nice tools/soak.sh -t 1800 -e 30 -o /tmp/soak.log
set -u

cd "$(dirname "$0")/.." || exit 1
ROOT=$(pwd)

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$@"
fi

MAIN_SECONDS=1800
OTHER_SECONDS=60
INTERVAL=5
LOG=soak-memory.log
SEED=1
while getopts "t:e:i:o:s:h" opt; do
    case $opt in
        t) MAIN_SECONDS=$OPTARG ;;
        e) OTHER_SECONDS=$OPTARG ;;
        i) INTERVAL=$OPTARG ;;
        o) LOG=$OPTARG ;;
        s) SEED=$OPTARG ;;
        *) sed -n '2,21p' "$0"; exit 2 ;;
    esac
done
shift $((OPTIND - 1))

ZINDER=${ZINDER:-$ROOT/build/release/zinder}
[ -x "$ZINDER" ] || { echo "soak: no engine at $ZINDER (build it first)" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "soak: xdotool is missing (tools/install-deps.sh)" >&2; exit 2; }
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} ZINDER_NO_MESSAGE_BOX=1

if [ $# -eq 0 ]; then
    set -- demo
    for d in examples/*/; do [ -f "$d/resources/init.lua" ] && set -- "$@" "${d%/}"; done
fi

# Memory may settle for a while (caches, pools filling up): growth is
# measured from the sample a quarter of the way in to the last one, and more
# than MAX_GROWTH KiB of it fails the soak.
MAX_GROWTH=${MAX_GROWTH:-8192}

# Keys a game may bind; none that quits (Escape, Q).
KEYS=(Left Right Up Down space Return Tab BackSpace a d w s e r f z x c v 1 2 3 4 5 0)
RANDOM=$SEED
: > "$LOG"
failures=0

rss_of() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null; }

# One random action in the window: a key pressed for a moment, the pointer
# moved, or a button clicked.
poke() {
    local win=$1
    case $((RANDOM % 4)) in
        0|1)
            local key=${KEYS[$((RANDOM % ${#KEYS[@]}))]}
            xdotool keydown --window "$win" "$key" sleep 0.05 keyup --window "$win" "$key" 2>/dev/null ;;
        2) xdotool mousemove --window "$win" $((RANDOM % 1280)) $((RANDOM % 720)) 2>/dev/null ;;
        3) xdotool mousemove --window "$win" $((RANDOM % 1280)) $((RANDOM % 720)) \
               click $((1 + RANDOM % 3)) 2>/dev/null ;;
    esac
}

soak_one() {
    local game=$1 seconds=$2
    local err
    err=$(mktemp)
    "$ZINDER" "$game" > /dev/null 2> "$err" &
    local pid=$! win="" start now elapsed next_sample=0 rss first="" settled="" last="" peak=0
    start=$(date +%s)
    while :; do
        now=$(date +%s)
        elapsed=$((now - start))
        kill -0 "$pid" 2>/dev/null || break
        [ "$elapsed" -ge "$seconds" ] && break
        [ -z "$win" ] && win=$(xdotool search --pid "$pid" 2>/dev/null | head -n 1)
        if [ "$elapsed" -ge "$next_sample" ]; then
            rss=$(rss_of "$pid")
            if [ -n "$rss" ]; then
                echo "$game $elapsed $rss" >> "$LOG"
                [ -z "$first" ] && first=$rss
                [ -z "$settled" ] && [ "$elapsed" -ge $((seconds / 4)) ] && settled=$rss
                last=$rss
                [ "$rss" -gt "$peak" ] && peak=$rss
            fi
            next_sample=$((elapsed + INTERVAL))
        fi
        if [ -n "$win" ]; then poke "$win"; fi
        sleep 0.1
    done
    local status verdict=ok
    if kill -0 "$pid" 2>/dev/null; then
        kill -TERM "$pid"
        wait "$pid"
        status=$?
    else
        wait "$pid"
        status=$?
        verdict="ended by itself after ${elapsed}s"
    fi
    [ "$status" -ne 0 ] && verdict="exit status $status"
    [ -n "$settled" ] && [ $((last - settled)) -gt "$MAX_GROWTH" ] && verdict="memory grew $((last - settled)) KiB"
    [ "$verdict" = ok ] || failures=$((failures + 1))
    # "start" is the first sample, taken before the game has loaded;
    # "settled" the one a quarter of the way in, which growth is measured from.
    printf '%-28s %6ss  start %7s  settled %7s  end %7s  peak %7s KiB  %s\n' \
        "$game" "$elapsed" "${first:-?}" "${settled:-?}" "${last:-?}" "$peak" "$verdict"
    if [ "$verdict" != ok ]; then sed 's/^/    /' "$err" | tail -n 20; fi
    rm -f "$err"
}

first_game=1
for game in "$@"; do
    if [ $first_game -eq 1 ]; then
        soak_one "$game" "$MAIN_SECONDS"
        first_game=0
    elif [ "$OTHER_SECONDS" -gt 0 ]; then
        soak_one "$game" "$OTHER_SECONDS"
    fi
done
echo "memory log: $LOG"
[ $failures -eq 0 ]
