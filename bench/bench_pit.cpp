// "Boxes in a pit": N dynamic 16 x 16 px boxes (density 1, friction 0.3),
// each shaped by a CSensor, dropped in a grid into a static pit whose floor
// and walls are edges, under 9.8 m/s^2; the world runs 10 s of game time
// in 600 frames of 1/60 s, cut into its own update steps of at most 5 ms.
//
// Against what: a twin Box2D world with the same bodies and shapes and no
// engine at all (no contact listener, no game objects, no components), stepped
// with the same step lengths and iterations. Its time is Box2D's own `Step`;
// the engine's overhead is the engine world's time minus the twin's: the
// contact listener and its messages, the game-object and component passes
// and message delivery. Both worlds start identical and are deterministic,
// so they simulate the same scene.
//
// Output: one line per N, for scripts:
//   pit N=<n> box2d_ms_per_frame=<ms> engine_ms_per_frame=<ms> overhead_pct=<p>
//       any_listener_ms_per_frame=<ms> contacts=<c>
// (the thread's CPU ms per 1/60 s of game time; each the minimum of three runs).
// any_listener_ms_per_frame is the part of the engine's overhead that any
// contact listener costs inside Box2D's Step (the twin again, with a
// listener that does nothing): the floor for reporting contacts at all. Run it
// as a plain program: Google Benchmark's own timing is not used, so that
// each N is one long simulation rather than repeated short ones.
#include <benchmark/benchmark.h>

#include "headless_bench.h"
#include <unistd.h>

#include <algorithm>
#include <time.h>
#include <cstdio>
#include <cstdlib>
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

// A large frame arena: the first frames of 5,000 boxes landing post many
// contact messages.
Game* bench_game() { return headless_game(32u << 20); }

constexpr float kPitWidth = 1280.0f;    // px
constexpr float kPitHeight = 40000.0f;  // px: walls taller than any stack
constexpr int kPerRow = 64;             // boxes per row, 20 px apart

float box_x(int i) { return 30.0f + 20.0f * static_cast<float>(i % kPerRow); }
float box_y(int i) { return 30.0f + 20.0f * static_cast<float>(i / kPerRow); }

World* engine_world(Game* g, int n) {
    lua_State* L = g->lua;
    World* w = g->create_world();
    w->render_disabled = 1;
    LCpush_lut(L, w);
    lua_setglobal(L, "pit_world");
    char head[256];
    snprintf(head, sizeof head, "local n, W, H, per_row = %d, %g, %g, %d\n", n,
             static_cast<double>(kPitWidth), static_cast<double>(kPitHeight), kPerRow);
    std::string code =
        std::string(head) +
        "pit_world:gravity({0, -9.8 * 64})\n"
        "local pit = pit_world:create_go()\n"
        "for _, e in ipairs({{{0, 0}, {W, 0}}, {{0, 0}, {0, H}}, {{W, 0}, {W, H}}}) do\n"
        "  pit:add_component('CSensor', {fixture = {type = 'edge', p1 = e[1], p2 = e[2]}})\n"
        "end\n"
        "for i = 0, n - 1 do\n"
        "  local go = pit_world:create_go()\n"
        "  go:body_type(2)\n"
        "  go:pos({30 + 20 * (i % per_row), 30 + 20 * math.floor(i / per_row)})\n"
        "  go:add_component('CSensor', {fixture = {type = 'rect', w = 16, h = 16, density = 1, "
        "friction = 0.3}})\n"
        "end\n";
    ZINDER->renderer->begin_frame();
    if (luaL_dostring(L, code.c_str()) != LUA_OK) {
        fprintf(stderr, "bench setup failed: %s\n", lua_tostring(L, -1));
        exit(1);
    }
    ZINDER->renderer->end_frame();
    return w;
}

// The same scene in Box2D alone, as the engine builds it (fixed rotation,
// as a new game object's body has).
b2World* twin_world(int n) {
    auto* w = new b2World(b2Vec2(0.0f, -9.8f));
    b2BodyDef pit_def;
    b2Body* pit = w->CreateBody(&pit_def);
    const float W = kPitWidth / 64, H = kPitHeight / 64;
    const b2Vec2 edges[3][2] = {{{0, 0}, {W, 0}}, {{0, 0}, {0, H}}, {{W, 0}, {W, H}}};
    for (auto& e : edges) {
        b2EdgeShape shape;
        shape.SetTwoSided(e[0], e[1]);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.friction = 0.2f;
        pit->CreateFixture(&fd);
    }
    for (int i = 0; i < n; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.fixedRotation = true;
        def.position.Set(box_x(i) / 64, box_y(i) / 64);
        b2Body* b = w->CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(8.0f / 64, 8.0f / 64);
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = 1;
        fd.friction = 0.3f;
        b->CreateFixture(&fd);
    }
    return w;
}

// Frame lengths in whole ms making 10 s in 600 frames (16, 17, 17, ...).
long frame_ms(int frame) { return (frame + 1) * 10000L / 600 - frame * 10000L / 600; }

// The thread's CPU time: other programs on the machine do not count.
double thread_seconds() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double run_engine(Game* g, int n, int* contacts) {
    World* w = engine_world(g, n);
    double s = 0;
    for (int f = 0; f < 600; ++f) {
        ZINDER->renderer->begin_frame();
        const double t0 = thread_seconds();
        w->update(frame_ms(f));
        s += thread_seconds() - t0;
        ZINDER->renderer->end_frame();
    }
    *contacts = w->physics.GetContactCount();
    ZINDER->renderer->begin_frame();
    delete w;
    ZINDER->renderer->end_frame();
    return s;
}

// A listener that does nothing: what Box2D's Step costs more once any
// contact listener is installed (it then calls PreSolve and PostSolve for
// every touching contact and computes the impulses it reports).
class NoListener : public b2ContactListener {};

double run_twin(int n, bool with_listener) {
    b2World* w = twin_world(n);
    NoListener none;
    if (with_listener) w->SetContactListener(&none);
    double s = 0;
    for (int f = 0; f < 600; ++f) {
        const double t0 = thread_seconds();
        for (long left = frame_ms(f); left > 0;) {
            long step = std::min(left, 5L);
            left -= step;
            w->Step(static_cast<float>(step) / 1000.0f, 6, 2);
        }
        s += thread_seconds() - t0;
    }
    delete w;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Game* g = bench_game();
    // "bench_pit 1000" runs that N alone.
    std::vector<int> sizes = {100, 1000, 5000};
    if (argc > 1) sizes = {atoi(argv[1])};
    for (int n : sizes) {
        double engine = 1e30, twin = 1e30, listened = 1e30;
        int contacts = 0;
        for (int run = 0; run < 3; ++run) {
            engine = std::min(engine, run_engine(g, n, &contacts));
            twin = std::min(twin, run_twin(n, false));
            listened = std::min(listened, run_twin(n, true));
        }
        double box2d_ms = twin * 1000 / 600;
        double engine_ms = (engine - twin) * 1000 / 600;
        double listener_ms = (listened - twin) * 1000 / 600;
        printf(
            "pit N=%d box2d_ms_per_frame=%.4f engine_ms_per_frame=%.4f overhead_pct=%.2f "
            "any_listener_ms_per_frame=%.4f contacts=%d\n",
            n, box2d_ms, engine_ms, 100.0 * engine_ms / box2d_ms, listener_ms, contacts);
        fflush(stdout);
    }
    return 0;
}
