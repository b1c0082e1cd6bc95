// A whole-engine scene of script-moved objects, in the engine's window: N
// game objects, each carrying a CStaticSprite and its own CScripted whose
// coroutine moves the game object on every world step. This is the way a
// game maker writes such a scene here, and the cost it measures is the one
// that grows with the number of scripted objects: one coroutine resume per
// object per world step (four steps in a 16 ms frame), plus drawing.
//
// Needs an X server: run under
//   xvfb-run -a -s "-screen 0 1280x720x24" bench_scripted_scene
//
// BM_ScriptedSceneFrame, for N = 1,000, 2,000, 4,000 and 10,000: one whole
// frame as the entry runs it (begin_frame, Game::update(16), end_frame).
// Counters: ms_per_frame, and us_per_object (the frame over N). A frame
// whose cost grows no faster than N keeps us_per_object flat.
//
// Against what: BM_ScriptedSceneNoDraw runs the same scene with the world's
// render pass switched off, so the script and world share stands alone.
#include <benchmark/benchmark.h>

#include "window_bench.h"
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/renderer.h"
#include "core/zinder.h"
#include "platform/input.h"
#include "platform/zinder_sdl.h"
#include "world/game.h"
#include "world/world.h"

namespace {

constexpr unsigned kArenaSize = 16u << 20;

const char kInit[] =
    "function game_init() dot = game:atlas('dot') end\n"
    "function make_scene(n)\n"
    "  local w = game:create_world()\n"
    "  w:gravity({0, 0})\n"
    "  local entry = game:atlas_entry(dot, 'dot')\n"
    "  for i = 1, n do\n"
    "    local go = w:create_go()\n"
    "    go:add_component('CStaticSprite', {entry = entry})\n"
    "    go:add_component('CScripted', {update_thread = coroutine.create(function(go)\n"
    "      local t, p = 0, {0, 0}\n"
    "      local r1, r2 = 40 + i % 580, 20 + i % 320\n"
    "      while true do\n"
    "        t = t + 0.005\n"
    "        local a = i * 0.618 + t\n"
    "        p[1] = 640 + r1 * math.cos(a)\n"
    "        p[2] = 360 + r2 * math.sin(a)\n"
    "        go:pos(p)\n"
    "        coroutine.yield()\n"
    "      end\n"
    "    end)})\n"
    "  end\n"
    "  return w\n"
    "end\n";

using window_bench::Bench;

Bench* bench() {
    window_bench::Picture dot{"dot", 16, 16, std::vector<unsigned char>(16 * 16 * 4, 200)};
    return window_bench::bench("bench_scripted_scene", kInit, dot, kArenaSize);
}
World* make_scene(Bench* b, int n) { return b->scene(n, 3); }
void drop_scene(Bench* b, World* w) { b->drop(w); }

void run_frames(benchmark::State& state, bool draw) {
    Bench* b = bench();
    if (!b) {
        state.SkipWithError("needs an X server");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    World* w = make_scene(b, n);
    w->render_disabled = draw ? 0 : 1;
    const double ms = window_bench::time_frames(state, b);
    state.counters["us_per_object"] = ms * 1e3 / n;
    drop_scene(b, w);
}

void BM_ScriptedSceneFrame(benchmark::State& state) { run_frames(state, true); }
void BM_ScriptedSceneNoDraw(benchmark::State& state) { run_frames(state, false); }

BENCHMARK(BM_ScriptedSceneFrame)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ScriptedSceneNoDraw)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
