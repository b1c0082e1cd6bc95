// Shared harness of the benchmarks that run the engine in its real window:
// a scratch game folder holding a start-up script and one picture, the
// engine with its window renderer, and a game built from that folder. The
// start-up script defines make_scene(n), which builds a world and returns
// it. Needs an X server (xvfb-run); without one bench gives null.
#pragma once

#include <benchmark/benchmark.h>
#include <stb/stb_image_write.h>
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
#include "platform/lib_init.h"
#include "platform/settings.h"
#include "platform/zinder_sdl.h"
#include "tests/support/test_renderer.h"
#include "world/game.h"
#include "world/world.h"

namespace window_bench {

// One RGBA picture written as "<name>.png" into the game folder.
struct Picture {
    const char* name;
    int width, height;
    std::vector<unsigned char> rgba;
};

struct Bench {
    Game* game = nullptr;
    Renderer* window = nullptr;
    // Lists are built and submitted through it but never drawn.
    TestRenderer* queue_only = nullptr;

    // One frame as the entry runs it.
    void frame(long ms) {
        window->begin_frame();
        game->update(ms);
        window->end_frame();
    }
    // make_scene(n) in a frame of its own, then `settle` frames.
    World* scene(int n, int settle) {
        lua_State* L = game->lua;
        window->begin_frame();
        lua_getglobal(L, "make_scene");
        lua_pushinteger(L, n);
        if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
            fprintf(stderr, "make_scene failed: %s\n", lua_tostring(L, -1));
            exit(1);
        }
        World* w = LCcheck_object_of<World>(L, -1);
        lua_settop(L, 0);
        window->end_frame();
        for (int i = 0; i < settle; ++i) frame(16);
        return w;
    }
    // Deletes the world and collects what scripts held of it.
    void drop(World* w) {
        w->delete_me = 1;
        frame(0);
        lua_gc(game->lua, LUA_GCCOLLECT, 0);
    }
};

// Runs the state's iterations as whole 16 ms frames; returns the mean
// frame's wall time in milliseconds, also set as the counter "ms_per_frame".
inline double time_frames(benchmark::State& state, Bench* b) {
    std::chrono::duration<double, std::milli> total{0};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        b->frame(16);
        total += std::chrono::steady_clock::now() - t0;
    }
    const double ms = total.count() / double(state.iterations());
    state.counters["ms_per_frame"] = ms;
    return ms;
}

// The engine, its window (frame arena of `arena` bytes) and the game, made
// once per program; null, with a message, without an X server.
inline Bench* bench(const char* program, const char* init_lua, const Picture& picture, unsigned arena) {
    static Bench b;
    static bool tried = false;
    if (tried) return b.game ? &b : nullptr;
    tried = true;
    const char* display = getenv("DISPLAY");
    if (!display || !*display) {
        fprintf(stderr, "%s: needs an X server (run under xvfb-run)\n", program);
        return nullptr;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    namespace fs = std::filesystem;
#ifdef ZINDER_BENCH_SOURCE_DIR
    const fs::path source = ZINDER_BENCH_SOURCE_DIR;
#else
    const fs::path source = fs::path(__FILE__).parent_path().parent_path();
#endif
    std::string tmpl = std::string("/tmp/zinder-") + program + "-XXXXXX";
    const fs::path dir = mkdtemp(tmpl.data());
    fs::create_directories(dir / "resources");
    fs::create_directories(dir / "zinder");
    fs::create_directory_symlink(source / "zinder" / "engine_resources", dir / "zinder" / "engine_resources");
    std::ofstream(dir / "resources" / "init.lua") << init_lua;
    stbi_write_png((dir / (std::string(picture.name) + ".png")).c_str(), picture.width, picture.height, 4,
                   picture.rgba.data(), picture.width * 4);
    fs::current_path(dir);  // stays: shaders load on the first draw

    lib_init(0, nullptr);  // as the executable starts
    // Frames as fast as they are drawn: no waiting for the display, no cap.
    game_settings().vsync = false;
    game_settings().fps_max = 0;
    SDLNTRenderer* r = new SDLNTRenderer(ZINDER, 1, arena);
    ZINDER->renderer = r;
    r->initialize();
    r->begin_frame();
    b.game = new Game(nullptr);
    game = b.game;
    r->end_frame();
    b.window = r;
    b.queue_only = new TestRenderer(ZINDER, TestRenderer::Commands::run_all_but_drawing, arena);
    return &b;
}

}  // namespace window_bench
