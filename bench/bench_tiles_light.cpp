// Tile maps and lights.
//
//   BM_LightCaster/N     one compute_light_mesh of a light among N walls
//                        (N = 100, 1,000, 5,000: random segments inside a
//                        closed box, the light in the middle), no window.
//                        Counters us_per_light and triangles.
//   BM_LightCasterNested/N  the same among N walls forming N / 4 nested
//                        squares round the light, so every direction
//                        crosses N / 4 walls at once: the open list at its
//                        largest (before it became a balanced tree, its
//                        array insertions and removals made this quadratic:
//                        30,000 walls took 0.42 s a call).
//   BM_NaiveVisibility/N the baseline: the same lit outline found the
//                        simple way, one ray per wall endpoint tested
//                        against every wall (quadratic), no triangles made.
//   BM_TilemapScroll     a CDrawTilemap of a 256 x 256 map of 16-pixel
//                        tiles in the real window, the camera scrolled every
//                        frame: whole frames (update, draw, swap). Counters
//                        ms_per_frame and rebuilds_per_frame (0: an
//                        unchanged map is not rebuilt, only redrawn from
//                        its buffers).
//   BM_TilemapRebuild    the same with the map given again every frame, so
//                        every frame rebuilds its sprite list and buffers:
//                        what keeping the buffers saves.
// The window benchmarks need an X server:
//   xvfb-run -a -s "-screen 0 1280x720x24" bench_tiles_light
// (with Xvfb the GL is Mesa's software rasteriser, so drawing costs CPU).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "level/tiles.h"
#include "components/tilemap_drawing.h"
#include "effects/light.h"
#include "tests/support/test_renderer.h"
#include "window_bench.h"
#include "world/camera.h"
#include "world/gameobject.h"

namespace {

// The inline test renderer with a 4 MiB frame arena and nothing else, for
// the light alone.
Renderer* arena_renderer() {
    static TestRenderer* r = new TestRenderer(test_engine(), TestRenderer::Commands::run_at_once, 4u << 20);
    return install_renderer(r);  // the light takes its scratch memory from here
}

// A 2000 x 2000 box and n - 4 short random walls inside it, none near the
// light at the centre.
void random_walls(Walls* walls, int n) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> place(-950.0f, 950.0f), turn(0.0f, 6.2831853f),
        length(10.0f, 60.0f);
    walls->add_wall(Vector_{-1000, 1000}, Vector_{1000, 1000});
    walls->add_wall(Vector_{-1000, -1000}, Vector_{1000, -1000});
    walls->add_wall(Vector_{-1000, -1000}, Vector_{-1000, 1000});
    walls->add_wall(Vector_{1000, -1000}, Vector_{1000, 1000});
    while (walls->nwalls() < n) {
        Vector_ a{place(rng), place(rng)};
        if (std::fabs(a.x) < 80 && std::fabs(a.y) < 80) continue;
        const float t = turn(rng), l = length(rng);
        walls->add_wall(a, Vector_{a.x + l * cosf(t), a.y + l * sinf(t)});
    }
}

// Times compute_light_mesh of a light at `at` among `walls`, each call in
// a frame of its own (the light takes its scratch memory from the frame).
void time_light(benchmark::State& state, Walls& walls, Vector_ at) {
    Renderer* r = arena_renderer();
    LightCaster light;
    Mesh mesh;
    double us = 0;
    for (auto _ : state) {
        r->begin_frame();
        mesh.clear();
        const auto start = std::chrono::steady_clock::now();
        light.compute_light_mesh(&mesh, &walls, at);
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(mesh.points.data());
        r->end_frame();
    }
    state.counters["us_per_light"] = us / double(state.iterations());
    state.counters["triangles"] = double(mesh.nverts() / 3);
}

void BM_LightCaster(benchmark::State& state) {
    Walls walls;
    random_walls(&walls, int(state.range(0)));
    time_light(state, walls, Vector_{3, 7});
}
BENCHMARK(BM_LightCaster)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// n / 4 nested squares centred on the light, 2 units apart.
void nested_walls(Walls* walls, int n) {
    for (int k = 1; walls->nwalls() < n; ++k) {
        const float e = 2.0f * float(k);
        walls->add_wall(Vector_{-e, e}, Vector_{e, e});
        walls->add_wall(Vector_{-e, -e}, Vector_{e, -e});
        walls->add_wall(Vector_{-e, -e}, Vector_{-e, e});
        walls->add_wall(Vector_{e, -e}, Vector_{e, e});
    }
}

void BM_LightCasterNested(benchmark::State& state) {
    Walls walls;
    nested_walls(&walls, int(state.range(0)));
    time_light(state, walls, Vector_{0.5f, 0.25f});
}
BENCHMARK(BM_LightCasterNested)->Arg(1000)->Arg(10000)->Arg(30000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_NaiveVisibility(benchmark::State& state) {
    Walls walls;
    random_walls(&walls, int(state.range(0)));
    const Vector_ pos{3, 7};
    std::vector<float> nearest(size_t(2 * walls.nwalls()));
    double us = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        size_t k = 0;
        for (const Wall& end : walls.walls) {
            for (const Vector_* p : {&end.a, &end.b}) {
                const float rx = p->x - pos.x, ry = p->y - pos.y;
                float best = INFINITY;
                for (const Wall& w : walls.walls) {
                    const float sx = w.b.x - w.a.x, sy = w.b.y - w.a.y;
                    const float d = rx * sy - ry * sx;
                    if (d == 0) continue;
                    const float qx = w.a.x - pos.x, qy = w.a.y - pos.y;
                    const float t = (qx * sy - qy * sx) / d, u = (qx * ry - qy * rx) / d;
                    if (t > 0 && u >= 0 && u <= 1 && t < best) best = t;
                }
                nearest[k++] = best;
            }
        }
        benchmark::DoNotOptimize(nearest.data());
        us += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["us_per_light"] = us / double(state.iterations());
}
BENCHMARK(BM_NaiveVisibility)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// ---------------------------------------------------------------------------
// The tile map in the window

const char kInit[] =
    "function game_init() end\n"
    "function make_scene(n)\n"
    "  local w = game:create_world()\n"
    "  draw = w:create_go():add_component('CDrawTilemap', {map_filename = 'big.map', layer = 1})\n"
    "  return w\n"
    "end\n";

window_bench::Picture tile_picture() {
    window_bench::Picture p{"tile", 16, 16, std::vector<unsigned char>(16 * 16 * 4)};
    for (int i = 0; i < 16 * 16; ++i) {
        const bool joint = i % 16 == 0 || i / 16 == 0;
        p.rgba[size_t(4 * i)] = joint ? 60 : 120;
        p.rgba[size_t(4 * i + 1)] = joint ? 60 : 110;
        p.rgba[size_t(4 * i + 2)] = joint ? 70 : 90;
        p.rgba[size_t(4 * i + 3)] = 255;
    }
    return p;
}

// 256 x 256 tiles, every one drawn, from the atlas "tile".
void write_big_map() {
    std::vector<unsigned char> b;
    auto put16 = [&b](unsigned v) {
        b.push_back((unsigned char)(v >> 8));
        b.push_back((unsigned char)v);
    };
    for (unsigned v : {256u, 256u, 16u, 16u, 1u}) put16(v);
    for (const char* name : {"tile", "tile"})
        for (size_t i = 0; i < 32; ++i) b.push_back(i < strlen(name) ? (unsigned char)name[i] : 0);
    put16(TILE_DRAW);
    for (int i = 0; i < 256 * 256; ++i) put16(0);
    std::ofstream("big.map", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

window_bench::Bench* tile_bench() {
    static bool written = false;
    window_bench::Bench* b = window_bench::bench("bench_tiles_light", kInit, tile_picture(), 4u << 20);
    if (b && !written) {
        write_big_map();  // the harness made the game folder the working directory
        written = true;
    }
    return b;
}

void scroll_frames(benchmark::State& state, bool give_again) {
    window_bench::Bench* b = tile_bench();
    if (!b) {
        state.SkipWithError("needs an X server");
        return;
    }
    World* w = b->scene(1, 2);
    Camera* cam = list_first<Camera>(w->cameras);
    lua_State* L = b->game->lua;
    lua_getglobal(L, "draw");
    auto* draw = LCcheck_object_of<CDrawTilemap>(L, -1);
    lua_pop(L, 1);
    const unsigned long before = draw->rebuilds;
    float t = 0;
    double ms = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        // Across the map and back, a few pixels a frame.
        t += 3.0f;
        const float x = std::fmod(t, 2800.0f), y = std::fmod(t * 0.6f, 3300.0f);
        Matrix44 view;
        view.orthographic_proj(x, x + 1280, y, y + 720, -1, 1);
        cam->set_world2camera(&view);
        if (give_again) draw->set_map(draw->map.get());
        b->frame(16);
        ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["ms_per_frame"] = ms / double(state.iterations());
    state.counters["rebuilds_per_frame"] = double(draw->rebuilds - before) / double(state.iterations());
    b->drop(w);
}

void BM_TilemapScroll(benchmark::State& state) { scroll_frames(state, false); }
void BM_TilemapRebuild(benchmark::State& state) { scroll_frames(state, true); }
BENCHMARK(BM_TilemapScroll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TilemapRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
