// The test programs' renderer and engine singleton (the core piece of the
// test support library; the headless benchmarks use it too).
//
// TestRenderer has no window, no thread and no clock: time stands at 0 and
// sleeping returns at once. It runs every command the moment it is queued,
// as the platform's non-threaded renderer does, or, made with
// Commands::queued, keeps the frame's commands until step() runs them, as
// the threaded renderer does, so that a test can see what a frame queued
// before any of it runs. Made with Commands::run_all_but_drawing it drops
// the chains of renderables: a benchmark's frames are built and submitted,
// never drawn.
//
// A fixture installs the renderer it uses in its SetUp (install_renderer),
// so no fixture depends on what an earlier test left installed.
#pragma once

#include "core/renderer.h"
#include "core/zinder.h"

class TestRenderer : public Renderer {
public:
    enum class Commands { run_at_once, queued, run_all_but_drawing };

    explicit TestRenderer(Zinder* engine, Commands commands = Commands::run_at_once,
                          unsigned arena_bytes = 1u << 20);

    using Renderer::enqueue;
    void enqueue(CommandFn fn, void* arg) override;
    long time_millis() override { return 0; }
    void sleep_millis(long) override {}
    // Records what the game asked for; there is no cursor to show.
    void show_mouse(bool show) override;

    const Commands commands_mode;
    bool mouse_shown = true;
    int mouse_calls = 0;
};

// The engine singleton, made on first use and kept until the process ends,
// as the executable keeps it.
Zinder* test_engine();

// Makes `renderer` the engine's renderer and returns it.
template <class R>
R* install_renderer(R* renderer) {
    test_engine()->renderer = renderer;
    return renderer;
}

// The process's two test renderers (1 MiB frame arenas), each made on first
// use and kept; each call installs the one it returns.
TestRenderer* install_inline_renderer();
TestRenderer* install_queued_renderer();
