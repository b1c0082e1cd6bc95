// The render-command pipeline: what one queued command and one empty frame
// (begin, end, present) cost, with the non-threaded renderer the entry uses
// and with the threaded one whose render thread runs the commands.
//
// Reference points printed beside them: a direct call through a function
// pointer (what the non-threaded enqueue boils down to) and a malloc/free of
// a command-sized block (what the arena bump replaces).
//
// Opens real windows: run under a display, e.g.
//   xvfb-run -a -s "-screen 0 1280x720x24" ./bench_renderer
// Frame times under Xvfb are dominated by software GL clearing and copying
// 1280 x 720 pixels; they compare configurations, not hardware.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/renderer.h"
#include "core/zinder.h"
#include "platform/input.h"
#include "platform/lib_init.h"
#include "platform/settings.h"
#include "platform/zinder_sdl.h"

namespace {

void noop_command(void* arg) { benchmark::DoNotOptimize(arg); }

Zinder* engine() {
    if (!ZINDER) {
        lib_init(0, nullptr);
        // Frames as fast as they are drawn: no waiting for the display, no cap.
        game_settings().vsync = false;
        game_settings().fps_max = 0;
    }
    return ZINDER;
}

// One window per configuration for the whole program.
SDLNTRenderer* nonthreaded() {
    static SDLNTRenderer* r = [] {
        SDLNTRenderer* n = sdl_nonthreaded_renderer(engine());
        engine()->renderer = n;
        n->initialize();
        return n;
    }();
    return r;
}

SDLRenderer* threaded() {
    static SDLRenderer* r = [] {
        SDLRenderer* t = sdl_renderer(engine());
        t->start();
        t->await_initialization();
        return t;
    }();
    return r;
}

// Commands per frame before the frame is closed: far below the 1 MiB arena.
constexpr int kCommandsPerFrame = 4096;

void queue_commands(benchmark::State& state, Renderer* r) {
    r->begin_frame();
    int in_frame = 0;
    for (auto _ : state) {
        r->enqueue(&noop_command, r);
        if (++in_frame == kCommandsPerFrame) {
            state.PauseTiming();
            r->end_frame();
            r->begin_frame();
            in_frame = 0;
            state.ResumeTiming();
        }
    }
    r->end_frame();
    state.SetItemsProcessed(state.iterations());
}

void BM_QueueCommand_NonThreaded(benchmark::State& state) {
    state.SetLabel("runs inline");
    queue_commands(state, nonthreaded());
}
BENCHMARK(BM_QueueCommand_NonThreaded);

void BM_QueueCommand_Threaded(benchmark::State& state) {
    state.SetLabel("arena bump + locked list insert; render thread draining");
    queue_commands(state, threaded());
}
BENCHMARK(BM_QueueCommand_Threaded);

void BM_EmptyFrame_NonThreaded(benchmark::State& state) {
    SDLNTRenderer* r = nonthreaded();
    for (auto _ : state) {
        r->begin_frame();  // clear + event pump
        r->end_frame();    // swap
    }
    state.SetLabel("begin (clear, pump) + end (swap)");
}
BENCHMARK(BM_EmptyFrame_NonThreaded)->Unit(benchmark::kMicrosecond);

void BM_EmptyFrame_Threaded(benchmark::State& state) {
    // The game side may run one frame ahead, so at steady state this is the
    // render thread's frame rate seen from the game side.
    SDLRenderer* r = threaded();
    for (auto _ : state) {
        r->begin_frame();
        r->end_frame();
    }
    state.SetLabel("game side; render thread clears, pumps, swaps");
}
BENCHMARK(BM_EmptyFrame_Threaded)->Unit(benchmark::kMicrosecond);

// ---- reference points ------------------------------------------------------

void BM_Reference_DirectCall(benchmark::State& state) {
    void (*volatile fn)(void*) = &noop_command;
    for (auto _ : state) fn(&state);
    state.SetLabel("call through a function pointer");
}
BENCHMARK(BM_Reference_DirectCall);

void BM_Reference_MallocFree(benchmark::State& state) {
    for (auto _ : state) {
        void* p = malloc(sizeof(Command));
        benchmark::DoNotOptimize(p);
        free(p);
    }
    state.SetLabel("malloc + free of one Command");
}
BENCHMARK(BM_Reference_MallocFree);

}  // namespace

BENCHMARK_MAIN();
