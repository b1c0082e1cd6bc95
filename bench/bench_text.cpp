// Text: N lines of 44 characters drawn every frame, each by its own
// CDrawText with one font made by game:font from DejaVu Sans at 16 pixels
// to the em (tests/data/fonts/DejaVuSans-subset.ttf); layout and drawing
// both run every frame, as for any text. The side-by-side figure with LÖVE
// comes from the text workload of bench/vs_love.sh, run by the real
// executable.
//
// Needs an X server: run under
//   xvfb-run -a -s "-screen 0 1280x720x24" bench_text N [frames]
// which settles the scene for 10 frames and prints
//   zinder text N fps=<frames per second>
// over the next `frames` frames (100 by default), fps from the wall clock.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "window_bench.h"

namespace {

using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

constexpr unsigned kArenaSize = 1u << 20;  // as the engine's window renderer

// Lines 16 pixels apart down the window and back from the top, each
// starting a little further right, so they cover the window as LÖVE's do.
std::string init_lua() {
    return std::string(
               "function game_init() end\n"
               "local font = game:font('") +
           ZINDER_BENCH_SOURCE_DIR +
           "/tests/data/fonts/DejaVuSans-subset.ttf', 16)\n"
           "function make_scene(n)\n"
           "  local w = game:create_world()\n"
           "  w:gravity({0, 0})\n"
           "  for i = 1, n do\n"
           "    local go = w:create_go()\n"
           "    go:pos({(i * 7) % 600, 704 - ((i - 1) * 16) % 704})\n"
           "    go:add_component('CDrawText', {font = font, color = {1, 1, 1, 1},\n"
           "      message = 'The quick brown fox jumps over the lazy dog ' .. i % 10})\n"
           "  end\n"
           "  return w\n"
           "end\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: bench_text N [frames]\n");
        return 2;
    }
    const int n = atoi(argv[1]);
    const int frames = argc > 2 ? atoi(argv[2]) : 100;
    if (n <= 0 || frames <= 0) {
        fprintf(stderr, "bench_text: N and frames must be positive\n");
        return 2;
    }
    const std::string init = init_lua();
    window_bench::Picture dot{"dot", 1, 1, std::vector<unsigned char>(4, 255)};
    window_bench::Bench* b = window_bench::bench("bench_text", init.c_str(), dot, kArenaSize);
    if (!b) return 1;
    World* w = b->scene(n, 10);
    const auto t0 = SteadyClock::now();
    for (int i = 0; i < frames; ++i) b->frame(16);
    const double seconds = Seconds(SteadyClock::now() - t0).count();
    printf("zinder text %d fps=%.1f\n", n, frames / seconds);
    b->drop(w);
    return 0;
}
