/*
 * TestRenderer routes each queued command by its mode and only records show_mouse calls; the
 * engine singleton and both renderers are made lazily and kept for the process.
 */
#include "support/test_renderer.h"

TestRenderer::TestRenderer(Zinder* engine, Commands commands, unsigned arena_bytes)
    : Renderer(engine, 1, arena_bytes), commands_mode(commands) {}

void TestRenderer::enqueue(CommandFn fn, void* arg) {
    switch (commands_mode) {
        case Commands::run_at_once:
            fn(arg);
            break;
        case Commands::queued:
            Renderer::enqueue(fn, arg);
            break;
        case Commands::run_all_but_drawing:
            // Only the renderables command is dropped; every other frame command still runs at
            // once.
            if (fn != &Renderer::_renderer_renderables) fn(arg);
            break;
    }
}

void TestRenderer::show_mouse(bool show) {
    mouse_shown = show;
    ++mouse_calls;
}

Zinder* test_engine() {
    if (!ZINDER) ZINDER = new Zinder();
    return ZINDER;
}

TestRenderer* install_inline_renderer() {
    // The static is made once; each call reinstalls that same renderer.
    static TestRenderer* renderer = new TestRenderer(test_engine(), TestRenderer::Commands::run_at_once);
    return install_renderer(renderer);
}

TestRenderer* install_queued_renderer() {
    static TestRenderer* renderer = new TestRenderer(test_engine(), TestRenderer::Commands::queued);
    return install_renderer(renderer);
}
