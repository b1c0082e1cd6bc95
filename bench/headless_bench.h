// The no-window harness of the world-level benchmarks: a renderer that runs
// every command at once and has only a frame arena, and a game started in a
// scratch folder whose start-up script does nothing. Made once per program.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/renderer.h"
#include "core/zinder.h"
#include "platform/input.h"
#include "world/game.h"

class InlineBenchRenderer : public Renderer {
public:
    InlineBenchRenderer(Zinder* engine, unsigned arena_bytes) : Renderer(engine, 1, arena_bytes) {}
    using Renderer::enqueue;
    void enqueue(CommandFn fn, void* arg) override { fn(arg); }
    long time_millis() override { return 0; }
    void sleep_millis(long) override {}
    void show_mouse(bool) override {}
};

// The engine, its inline renderer with `arena_bytes` of frame arena (taken
// from the first call), and the game.
inline Game* headless_game(unsigned arena_bytes = 1u << 20) {
    static Game* g = nullptr;
    if (g) return g;
    ZINDER = new Zinder();
    input_init();
    ZINDER->renderer = new InlineBenchRenderer(ZINDER, arena_bytes);
    char tmpl[] = "/tmp/zinder-bench-XXXXXX";
    std::filesystem::path dir = mkdtemp(tmpl);
    std::filesystem::create_directories(dir / "resources");
    std::ofstream(dir / "resources" / "init.lua") << "function game_init() end\n";
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ZINDER->renderer->begin_frame();
    g = new Game(nullptr);
    ZINDER->renderer->end_frame();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
    return g;
}
