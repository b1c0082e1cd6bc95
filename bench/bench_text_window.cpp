// Text and skeletal figures in the engine's real window: whole frames as
// the entry runs them (begin_frame, Game::update(16), end_frame with the
// swap), so layout, submission and drawing all count. Needs an X server:
//   xvfb-run -a -s "-screen 0 1280x720x24" bench_text_window
// (with Xvfb the GL is Mesa's software rasteriser, so drawing is CPU time
// too). bench_text_spriter measures the layout and posing alone.
//
//   BM_TextLinesFrame   N lines of 48 characters (40 glyphs), one CDrawText
//                       each, for N = 1,000. Counter per_line: frame time / N.
//   BM_EmptyFrame       the same game with no world content: the baseline
//                       a frame costs before any text.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "window_bench.h"

namespace {

// One glyph picture, "g1": the font maps 'a' to it; spaces advance by the
// word separation.
const char kInit[] =
    "function game_init()\n"
    "  font = game:create_object('Font')\n"
    "  font:load(game:atlas('g1'), 'g', 'a')\n"
    "end\n"
    "function make_scene(n)\n"
    "  local w = game:create_world()\n"
    "  w:gravity({0, 0})\n"
    "  local line = string.rep('aaaaa ', 8)\n"
    "  for i = 1, n do\n"
    "    local go = w:create_go()\n"
    "    go:pos({(i * 37) % 900, (i * 13) % 700})\n"
    "    go:add_component('CDrawText', {font = font, message = i % 2 == 0 and line or '#~0.7' .. line})\n"
    "  end\n"
    "  return w\n"
    "end\n";

window_bench::Picture glyph() {
    window_bench::Picture p{"g1", 9, 14, std::vector<unsigned char>(9 * 14 * 4, 255)};
    return p;
}

window_bench::Bench* bench() { return window_bench::bench("bench_text_window", kInit, glyph(), 1u << 20); }

void run_frames(benchmark::State& state, int n) {
    window_bench::Bench* b = bench();
    if (!b) {
        state.SkipWithError("needs an X server");
        return;
    }
    World* w = b->scene(n, 3);
    const double ms = window_bench::time_frames(state, b);
    if (n > 0) state.counters["us_per_line"] = ms * 1e3 / n;
    b->drop(w);
}

void BM_EmptyFrame(benchmark::State& state) { run_frames(state, 0); }
void BM_TextLinesFrame(benchmark::State& state) { run_frames(state, int(state.range(0))); }

}  // namespace

BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TextLinesFrame)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
