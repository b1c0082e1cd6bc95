// Sprites in a real window: N game objects, each carrying a CStaticSprite
// of one 16 x 16 atlas picture, all moved every frame by one script
// coroutine (the world's pre_render, writing each game object's position),
// drawn in the engine's 1280 x 720 window. Needs an X server: run under
//   xvfb-run -a -s "-screen 0 1280x720x24" bench_sprites
// (with Xvfb the GL is Mesa's software rasteriser, so the drawing share is
// the CPU's too).
//
// What is measured, for N = 1,000, 10,000 and 50,000:
//   BM_SpriteFrame      one whole frame as the entry runs it: begin_frame
//                       (clear, event pump), Game::update(16) (four world
//                       steps, the script moving every sprite, the render
//                       pass with the sprite list drawn), end_frame (swap).
//                       Counter ms_per_frame.
//   BM_BuildAndSubmit   the CPU cost of building and submitting the lists
//                       alone: every component's render(camera) (a frame
//                       sprite filled from the atlas entry and pushed on the
//                       camera's list) and camera->enqueue(), with a
//                       renderer that queues the commands and never runs
//                       them. Counter ns_per_sprite.
//   BM_BareSpriteFill   against what: the same sprites written straight
//                       into the frame arena from an array of positions and
//                       pushed on a list, with no components, no game
//                       objects and no virtual calls; the floor for
//                       BM_BuildAndSubmit. Counter ns_per_sprite.
//
// The renderers here start from the engine's own 1 MiB frame arena; a
// sprite takes 72 bytes of it, so at 50,000 sprites the arena grows (to a
// chain of blocks of a few MiB) while the scene settles, and the measured
// frames run on the grown arena. Absolute times depend on the machine; compare the growth
// with N and the split.
#include <benchmark/benchmark.h>

#include "window_bench.h"
#include <unistd.h>

#include <chrono>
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
#include "render/sprite.h"
#include "render/spriteatlas.h"
#include "world/camera.h"
#include "world/game.h"
#include "world/gameobject.h"
#include "world/world.h"

namespace {

using Seconds = std::chrono::duration<double>;
using SteadyClock = std::chrono::steady_clock;

constexpr unsigned kArenaSize = 1u << 20;  // as the engine's window renderer

const char kInit[] =
    "function game_init() dot = game:atlas('dot') end\n"
    // A world of n sprites on their own game objects, moved once a frame by
    // the world's pre_render coroutine along ellipses about the centre.
    "function make_scene(n)\n"
    "  local w = game:create_world()\n"
    "  w:gravity({0, 0})\n"
    "  local entry = game:atlas_entry(dot, 'dot')\n"
    "  local gos = {}\n"
    "  for i = 1, n do\n"
    "    local go = w:create_go()\n"
    "    go:add_component('CStaticSprite', {entry = entry})\n"
    "    gos[i] = go\n"
    "  end\n"
    "  local p = {0, 0}\n"
    "  w:pre_render(coroutine.create(function()\n"
    "    local t = 0\n"
    "    while true do\n"
    "      t = t + 0.016\n"
    "      for i = 1, n do\n"
    "        local a = i * 0.618 + t\n"
    "        p[1] = 640 + (40 + i % 580) * math.cos(a)\n"
    "        p[2] = 360 + (20 + i % 320) * math.sin(a)\n"
    "        gos[i]:pos(p)\n"
    "      end\n"
    "      coroutine.yield()\n"
    "    end\n"
    "  end))\n"
    "  return w\n"
    "end\n";

using window_bench::Bench;

// A 16 x 16 orange square with a blue edge.
window_bench::Picture dot() {
    window_bench::Picture p{"dot", 16, 16, std::vector<unsigned char>(16 * 16 * 4)};
    for (int i = 0; i < 16 * 16; ++i) {
        const int x = i % 16, y = i / 16;
        const bool edge = x == 0 || y == 0 || x == 15 || y == 15;
        p.rgba[size_t(i * 4 + 0)] = edge ? 40 : 230;
        p.rgba[size_t(i * 4 + 1)] = edge ? 60 : 120;
        p.rgba[size_t(i * 4 + 2)] = edge ? 160 : 30;
        p.rgba[size_t(i * 4 + 3)] = 255;
    }
    return p;
}

Bench* bench() { return window_bench::bench("bench_sprites", kInit, dot(), kArenaSize); }
// Settled: components initialised, first coroutine step taken.
World* make_scene(Bench* b, int n) { return b->scene(n, 3); }
void drop_scene(Bench* b, World* w) { b->drop(w); }

void BM_SpriteFrame(benchmark::State& state) {
    Bench* b = bench();
    if (!b) {
        state.SkipWithError("needs an X server");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    World* w = make_scene(b, n);
    window_bench::time_frames(state, b);
    drop_scene(b, w);
}

void BM_BuildAndSubmit(benchmark::State& state) {
    Bench* b = bench();
    if (!b) {
        state.SkipWithError("needs an X server");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    World* w = make_scene(b, n);
    Camera* camera = list_first<Camera>(w->cameras);
    ZINDER->renderer = b->queue_only;
    Seconds total{0};
    for (auto _ : state) {
        b->queue_only->begin_frame();
        auto t0 = SteadyClock::now();
        camera->accepting = true;  // what the world's render pass does
        w->components.for_each([camera](Component* c) { c->render(camera); });
        camera->enqueue();
        total += SteadyClock::now() - t0;
        b->queue_only->end_frame();
    }
    ZINDER->renderer = b->window;
    state.counters["ns_per_sprite"] = total.count() * 1e9 / double(state.iterations()) / n;
    drop_scene(b, w);
}

void BM_BareSpriteFill(benchmark::State& state) {
    Bench* b = bench();
    if (!b) {
        state.SkipWithError("needs an X server");
        return;
    }
    const int n = static_cast<int>(state.range(0));
    SpriteAtlasEntry_* entry = spriteatlas_find(b->game->atlas("dot"), "dot");
    std::vector<float> xy(size_t(n) * 2);
    for (int i = 0; i < n; ++i) {
        xy[size_t(2 * i)] = float((i * 37) % 1280);
        xy[size_t(2 * i + 1)] = float((i * 91) % 720);
    }
    ZINDER->renderer = b->queue_only;
    Seconds total{0};
    for (auto _ : state) {
        b->queue_only->begin_frame();
        auto t0 = SteadyClock::now();
        BaseSprite_* list = nullptr;
        for (int i = 0; i < n; ++i) {
            BaseSprite_* s = make_sprite();
            sprite_fillfromentry(s, entry);
            s->x = int16_t(xy[size_t(2 * i)]);
            s->y = int16_t(xy[size_t(2 * i + 1)]);
            s->origin_x = s->origin_y = 0.5f;
            spritelist_push(&list, s);
        }
        b->queue_only->enqueue(b->window->sprite_list_renderer, list);
        benchmark::DoNotOptimize(list);
        total += SteadyClock::now() - t0;
        b->queue_only->end_frame();
    }
    ZINDER->renderer = b->window;
    state.counters["ns_per_sprite"] = total.count() * 1e9 / double(state.iterations()) / n;
}

BENCHMARK(BM_SpriteFrame)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BuildAndSubmit)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareSpriteFill)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
