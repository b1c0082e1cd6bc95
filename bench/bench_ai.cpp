// Path finding and brains.
//
// BM_FindPathMaze: one search across a 256 x 256 tile map whose walls are
// every fourth row, each row open at one end, the ends alternating: the only
// route snakes through the whole map, so the search closes nearly every
// walkable tile. Timed two ways:
//   /0  the search core (pathfinder_findpath2 over the tile map's
//       neighbours) with the route read back, on an arena kept between
//       searches, as TileMapPathfinder::findpath does;
//   /1  the whole TileMapPathfinder::findpath, which also makes the Path
//       object and its steps array (the result the script keeps).
// Counters per search: heap_allocs (C++ allocations), arena_growths (times
// the search arena had to take more memory from the heap; 0 once it has
// grown to the largest search), steps (route length), and for /0 elements
// (search records made).
//
// BM_BrainUpdates: the brain pass of one world step for N game objects with
// a CBrain each, the four kinds of stock brains in turn (seek, arrival,
// pursuit of the previous object, path following on an open map): the
// CBrain updates alone, as the world's component pass runs them. Counters:
// ns_per_brain, heap_allocs per pass.
#include <benchmark/benchmark.h>

#include "headless_bench.h"
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/brain.h"
#include "ai/pathfinder.h"
#include "core/renderer.h"
#include "core/zinder.h"
#include "platform/input.h"
#include "tests/support/alloc_counting.h"
#include "world/game.h"
#include "world/gameobject.h"
#include "world/world.h"

namespace {

constexpr int kSide = 256;

TileMap* maze_map() {
    auto* map = new TileMap(kSide, kSide, 16, 16);
    map->specs = {{nullptr, 0}, {nullptr, TILE_WALK}};
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            bool wall = y % 4 == 2 && x != ((y / 4) % 2 ? kSide - 1 : 0);
            map->tiles[size_t(y * kSide + x)] = wall ? 0 : 1;
        }
    }
    return map;
}

Vector_ centre(int x, int y) { return {float(x * 16 + 8), float(y * 16 + 8)}; }

void BM_FindPathMaze(benchmark::State& state) {
    TileMap* map = maze_map();
    const bool whole = state.range(0) == 1;
    const int start = 0;
    const int goal = (kSide - 1) * kSide;
    StackAllocator_* arena = stack_allocator_make(64 * 1024, "bench_pathfinder");
    std::vector<int> route(size_t(map->size()));
    TileMapPathfinder finder;
    long steps = 0;
    long closed = 0;
    auto search = [&] {
        if (whole) {
            Path* p = finder.findpath(map, centre(0, 0), centre(0, kSide - 1));
            p->reference();
            steps = p->nsteps;
            p->release();
            return;
        }
        Candidates candidates(arena, map->size());
        TileMapPathfinderIfc ifc(map);
        PathElement* e = pathfinder_findpath2(ifc, start, goal, candidates);
        steps = 0;
        for (; e; e = e->parent) route[size_t(steps++)] = e->index;
        closed = candidates.elements();
        stack_allocator_freeall(arena);
    };
    search();  // the arena grows to this search once
    size_t capacity = stack_allocator_capacity(arena);
    long growths = 0;
    cxx_allocations = 0;
    alloc_counting = true;
    for (auto _ : state) {
        search();
        if (stack_allocator_capacity(arena) != capacity) {
            ++growths;
            capacity = stack_allocator_capacity(arena);
        }
    }
    alloc_counting = false;
    const double n = double(state.iterations());
    state.counters["heap_allocs"] = double(cxx_allocations) / n;
    state.counters["arena_growths"] = double(growths);
    state.counters["steps"] = double(steps);
    if (!whole) state.counters["elements"] = double(closed);
    stack_allocator_release(arena);
    map->release();
}

Game* bench_game() { return headless_game(); }

void BM_BrainUpdates(benchmark::State& state) {
    Game* g = bench_game();
    lua_State* L = g->lua;
    const int count = int(state.range(0));
    World* w = g->create_world();
    TileMap* open = new TileMap(80, 45, 16, 16);
    open->specs = {{nullptr, TILE_WALK}};
    LCpush_lut(L, w);
    lua_setglobal(L, "bench_world");
    LCpush_lut(L, open);
    lua_setglobal(L, "bench_map");
    open->release();
    std::string code =
        "bench_world:gravity({0, 0})\n"
        "local finder = game:create_object('TileMapPathfinder')\n"
        "local path = finder:findpath(bench_map, {1272, 712}, {8, 8})\n"
        "local params = {force_max = 2000, speed_max = 200}\n"
        "local previous\n"
        "for i = 1, " +
        std::to_string(count) +
        " do\n"
        "  local go = bench_world:create_go()\n"
        "  go:add_component('CSensor', {fixture = {type = 'circle', radius = 8, density = 1, sensor = true}})\n"
        "  go:body_type(2)\n"
        "  go:pos({(i * 37) % 1280, (i * 91) % 720})\n"
        "  go:vel({(i % 200) - 100, (i % 150) - 75})\n"
        "  local kind = i % 4\n"
        "  local b\n"
        "  if kind == 0 then b = game:create_object('SeekBrain') b:tgt({640, 360})\n"
        "  elseif kind == 1 then b = game:create_object('ArrivalBrain') b:tgt({100, 600}) b:slowing_distance(80)\n"
        "  elseif kind == 2 then b = game:create_object('PursuitBrain') b:tgt(previous)\n"
        "  else b = game:create_object('FollowPathBrain') b:path(path) end\n"
        "  b:params(params)\n"
        "  go:add_component('CBrain', {brain = b})\n"
        "  previous = go\n"
        "end\n";
    ZINDER->renderer->begin_frame();
    if (luaL_dostring(L, code.c_str()) != LUA_OK) {
        fprintf(stderr, "bench setup failed: %s\n", lua_tostring(L, -1));
        exit(1);
    }
    w->update_step(5);  // initialises the components
    ZINDER->renderer->end_frame();
    std::vector<CBrain*> brains;
    w->components.for_each([&](Component* c) {
        if (c->typeinfo()->is_instance_of(&CBrain::Type)) brains.push_back(static_cast<CBrain*>(c));
    });
    cxx_allocations = 0;
    ZINDER->renderer->begin_frame();
    alloc_counting = true;
    for (auto _ : state) {
        for (CBrain* b : brains) b->update(0.005f);
    }
    alloc_counting = false;
    ZINDER->renderer->end_frame();
    const double n = double(state.iterations());
    state.counters["heap_allocs"] = double(cxx_allocations) / n;
    state.counters["ns_per_brain"] = benchmark::Counter(
        double(brains.size()), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    w->delete_me = 1;
    ZINDER->renderer->begin_frame();
    g->update(0);
    ZINDER->renderer->end_frame();
}

BENCHMARK(BM_FindPathMaze)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BrainUpdates)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
