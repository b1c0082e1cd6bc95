// Particles in a real window: one particle system of N slots, every slot
// alive (the always-activator revives each slot the update after a
// terminator frees it), built from a sysdef table with a box initializer,
// a time initializer (life 1 to 3 s: without one nothing gives a particle
// life), constant acceleration, time alpha, time terminator and the
// point-sprite renderer, drawn in the engine's 1280 x 720 window. Needs an X server:
//   xvfb-run -a -s "-screen 0 1280x720x24" bench_particles
// (with Xvfb the GL is Mesa's software rasteriser, so the drawing share is
// the CPU's too).
//
// What is measured, for N = 10,000 and 50,000:
//   BM_ParticleFrame    one whole frame as the entry runs it: begin_frame,
//                       Game::update(16) (four 4-5 ms world steps, each
//                       updating the system once, then the render pass
//                       submitting and drawing the points), end_frame
//                       (swap). Counters ms_per_frame and fps.
//   BM_ParticleUpdate   one update of the system alone (initialize,
//                       activate, update, terminate over every slot).
//                       Counter ns_per_particle.
//   BM_ParticleSubmit   building the point record alone (copying the live
//                       positions into the frame arena) with a renderer
//                       that queues and never draws. Counter ns_per_particle.
//
// Baseline to compare against: the same workload in another engine's
// built-in particle system, measured on the same machine (see the report
// that goes with a run); absolute times depend on the machine.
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
#include "effects/psystem.h"
#include "platform/input.h"
#include "platform/zinder_sdl.h"
#include "world/camera.h"
#include "world/game.h"
#include "world/gameobject.h"
#include "world/world.h"

namespace {

constexpr unsigned kArenaSize = 16u << 20;

const char kInit[] =
    "function game_init() end\n"
    "function make_scene(n)\n"
    "  local w = game:create_world()\n"
    "  w:gravity({0, 0})\n"
    "  local entry = game:atlas_entry(game:atlas('spark'), 'spark')\n"
    "  local go = w:create_go()\n"
    "  go:pos({640, 200})\n"
    "  ps = go:add_component('CParticleSystem', {def = {n = n,\n"
    "    renderer = {name = 'P_ESSystemRenderer', params = {entry = entry, scale = 1}},\n"
    "    components = {\n"
    "      {name = 'PSBoxInitializer', params = {initial = {-600, -150, 600, 450},\n"
    "        refresh = {-20, -20, 20, 20}, minv = {-120, 60}, maxv = {120, 260}}},\n"
    "      {name = 'PSTimeInitializer', params = {min_life = 1, max_life = 3}},\n"
    "      {name = 'PSConstantAccelerationUpdater', params = {acc = {0, -98}}},\n"
    "      {name = 'PSTimeAlphaUpdater', params = {time_constant = 0.8}},\n"
    "      {name = 'PSTimeTerminator'}}}})\n"
    "  return w\n"
    "end\n";

using window_bench::Bench;

// A 4 x 4 soft spark.
window_bench::Picture spark() {
    window_bench::Picture p{"spark", 4, 4, std::vector<unsigned char>(4 * 4 * 4)};
    for (int i = 0; i < 16; ++i) {
        p.rgba[size_t(i * 4 + 0)] = 255;
        p.rgba[size_t(i * 4 + 1)] = 180;
        p.rgba[size_t(i * 4 + 2)] = 60;
        p.rgba[size_t(i * 4 + 3)] = (i == 5 || i == 6 || i == 9 || i == 10) ? 255 : 120;
    }
    return p;
}

Bench* bench() { return window_bench::bench("bench_particles", kInit, spark(), kArenaSize); }

// The scene's world, settled for 30 frames; its particle system in *ps.
World* make_scene(Bench* b, int n, CParticleSystem** ps) {
    World* w = b->scene(n, 30);
    lua_State* L = b->game->lua;
    lua_getglobal(L, "ps");
    *ps = LCcheck_object_of<CParticleSystem>(L, -1);
    lua_settop(L, 0);
    return w;
}

void drop_scene(Bench* b, World* w) { b->drop(w); }

int live(SystemDefinition* d) {
    const uint8_t* state = d->system_featurech(PF_ACTIVE);
    int n = 0;
    for (uint32_t i = 0; i < d->capacity; ++i) n += state[i] ? 1 : 0;
    return n;
}

void BM_ParticleFrame(benchmark::State& state) {
    Bench* b = bench();
    if (!b) {
        state.SkipWithError("needs an X server");
        return;
    }
    CParticleSystem* ps = nullptr;
    World* w = make_scene(b, int(state.range(0)), &ps);
    const double ms = window_bench::time_frames(state, b);
    state.counters["fps"] = 1000.0 / ms;
    state.counters["live"] = live(ps->def.get());
    drop_scene(b, w);
}

void BM_ParticleUpdate(benchmark::State& state) {
    Bench* b = bench();
    if (!b) {
        state.SkipWithError("needs an X server");
        return;
    }
    const int n = int(state.range(0));
    CParticleSystem* ps = nullptr;
    World* w = make_scene(b, n, &ps);
    for (auto _ : state) ps->def->update(0.016f);
    state.counters["ns_per_particle"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    drop_scene(b, w);
}

void BM_ParticleSubmit(benchmark::State& state) {
    Bench* b = bench();
    if (!b) {
        state.SkipWithError("needs an X server");
        return;
    }
    const int n = int(state.range(0));
    CParticleSystem* ps = nullptr;
    World* w = make_scene(b, n, &ps);
    Camera* camera = list_first<Camera>(w->cameras);
    ZINDER->renderer = b->queue_only;
    for (auto _ : state) {
        b->queue_only->begin_frame();
        camera->accepting = true;  // what the world's render pass does
        ps->render(camera);
        camera->enqueue();
        b->queue_only->end_frame();
    }
    ZINDER->renderer = b->window;
    state.counters["ns_per_particle"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    drop_scene(b, w);
}

BENCHMARK(BM_ParticleFrame)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ParticleUpdate)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticleSubmit)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
