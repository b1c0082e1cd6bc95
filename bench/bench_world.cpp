// Cost of one world update step with 1,000 and 10,000 game objects, each a
// moving dynamic body carrying a scripted component whose coroutine counts
// and yields, split into the physics library's own step and the engine's
// overhead beyond it (the game-object pass, the component pass with one
// coroutine resume per component, message delivery, the clock).
//
// Each iteration times two things on the same world: the physics step
// alone (b2World::Step with the engine's iterations, 6 and 2), and then a
// whole World::update_step(5). Counters, per update step:
//   box2d_us         the physics step alone
//   engine_us        the whole update step minus box2d_us
//   engine_ns_per_go engine_us per game object
// The reported time is that of the whole update step. All times are the
// thread's CPU time, so that other programs on the machine do not count.
// Absolute times depend on the machine; compare the split, and the growth
// from 1,000 to 10,000.
//
// Against what: BM_BareResume resumes the same coroutines, one per game
// object, straight from C with lua_resume and nothing else: the floor for
// "one coroutine step per component" with the script run time the engine
// links (Lua's C library, where a yield is a longjmp) and the same script
// heap (script/script_heap.h).
//
// Google Benchmark calls each case several times to size its run, and each
// call builds its world anew and drops it, so the measured world lives in a
// heap that earlier worlds came and went through, as in a game on its
// second level.
#include <benchmark/benchmark.h>

#include "headless_bench.h"
#include <unistd.h>

#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/renderer.h"
#include "core/zinder.h"
#include "platform/input.h"
#include "world/game.h"
#include "world/gameobject.h"
#include "world/world.h"

namespace {

double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The engine without a window, and a game that does nothing by itself.
Game* bench_game() { return headless_game(); }

// A world of `count` game objects with a scripted component each, settled
// (components initialised) before timing.
World* populated_world(Game* g, int count) {
    lua_State* L = g->lua;
    World* w = g->create_world();
    LCpush_lut(L, w);
    lua_setglobal(L, "bench_world");
    std::string code =
        "bench_world:gravity({0, 0})\n"
        "for i = 1, " +
        std::to_string(count) +
        " do\n"
        "  local go = bench_world:create_go()\n"
        "  go:body_type(2)\n"
        "  go:pos({(i * 37) % 1280, (i * 91) % 720})\n"
        "  go:vel({(i % 200) - 100, (i % 150) - 75})\n"
        "  go:add_component('CScripted', {update_thread = coroutine.create(function()\n"
        "    local n = 0\n"
        "    while true do n = n + 1 coroutine.yield() end\n"
        "  end)})\n"
        "end\n";
    if (luaL_dostring(L, code.c_str()) != LUA_OK) {
        fprintf(stderr, "bench setup failed: %s\n", lua_tostring(L, -1));
        exit(1);
    }
    ZINDER->renderer->begin_frame();
    w->update_step(5);
    ZINDER->renderer->end_frame();
    return w;
}

void BM_WorldUpdateStep(benchmark::State& state) {
    Game* g = bench_game();
    const int count = static_cast<int>(state.range(0));
    World* w = populated_world(g, count);
    double box2d_s = 0;
    double step_s = 0;
    for (auto _ : state) {
        ZINDER->renderer->begin_frame();
        const double t0 = thread_seconds();
        w->physics.Step(0.005f, 6, 2);
        const double t1 = thread_seconds();
        w->update_step(5);
        const double t2 = thread_seconds();
        ZINDER->renderer->end_frame();
        const double b = t1 - t0;
        const double s = t2 - t1;
        box2d_s += b;
        step_s += s;
        state.SetIterationTime(s);
    }
    const double n = static_cast<double>(state.iterations());
    const double box2d_us = box2d_s / n * 1e6;
    const double engine_us = (step_s - box2d_s) / n * 1e6;
    state.counters["box2d_us"] = box2d_us;
    state.counters["engine_us"] = engine_us;
    state.counters["engine_ns_per_go"] = engine_us * 1000.0 / count;
    w->delete_me = 1;
    ZINDER->renderer->begin_frame();
    g->update(0);  // deletes the world
    ZINDER->renderer->end_frame();
}

// Resumes `count` coroutines of the function on top of L's stack, each
// started with its number (from 1) and run to its first yield, once an
// iteration, straight from C with lua_resume and nothing else.
void resume_rounds(benchmark::State& state, lua_State* L, int count) {
    const int body = lua_gettop(L);
    std::vector<lua_State*> threads;
    std::vector<int> refs;
    for (int i = 1; i <= count; ++i) {
        lua_State* co = lua_newthread(L);
        refs.push_back(luaL_ref(L, LUA_REGISTRYINDEX));
        lua_pushvalue(L, body);
        lua_xmove(L, co, 1);
        lua_pushinteger(co, i);
        lua_resume(co, L, 1);
        lua_settop(co, 0);
        threads.push_back(co);
    }
    for (auto _ : state) {
        for (lua_State* co : threads) {
            lua_resume(co, L, 0);
            lua_settop(co, 0);
        }
    }
    state.counters["per_resume"] =
        benchmark::Counter(static_cast<double>(count),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    for (int ref : refs) luaL_unref(L, LUA_REGISTRYINDEX, ref);
    lua_settop(L, 0);
}

void BM_BareResume(benchmark::State& state) {
    lua_State* L = bench_game()->lua;
    luaL_dostring(L,
                  "return function()\n"
                  "  local n = 0\n"
                  "  while true do n = n + 1 coroutine.yield() end\n"
                  "end\n");
    resume_rounds(state, L, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_BareResume)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// The scripted-objects scene of bench/games/zinder (scripted.lua) without
// the engine: each coroutine runs the same body, moving a point along its
// ellipse, with a plain Lua function standing for go:pos. One iteration
// resumes them all once, as one world step does: the Lua VM's own share
// of that scene's step.
void BM_BareScriptedBody(benchmark::State& state) {
    lua_State* L = bench_game()->lua;
    luaL_dostring(L,
                  "local function pos(p) end\n"
                  "return function(i)\n"
                  "  local t, p = 0, {0, 0}\n"
                  "  local r1, r2 = 40 + i % 580, 20 + i % 320\n"
                  "  while true do\n"
                  "    t = t + 0.005\n"
                  "    local a = i * 0.618 + t\n"
                  "    p[1] = 640 + r1 * math.cos(a)\n"
                  "    p[2] = 360 + r2 * math.sin(a)\n"
                  "    pos(p)\n"
                  "    coroutine.yield()\n"
                  "  end\n"
                  "end\n");
    resume_rounds(state, L, static_cast<int>(state.range(0)));
}

BENCHMARK(BM_BareScriptedBody)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

BENCHMARK(BM_WorldUpdateStep)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();
