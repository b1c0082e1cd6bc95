// The no-window harness of the world-level benchmarks, built from the test
// support library (tests/support/): the inline test renderer with a frame
// arena of the benchmark's size, and a game started in a scratch folder
// whose start-up script does nothing. Made once per program.
#pragma once

#include "tests/support/scratch_game.h"
#include "tests/support/test_renderer.h"
#include "world/game.h"

// The engine, its inline renderer with `arena_bytes` of frame arena (taken
// from the first call), and the game.
inline Game* headless_game(unsigned arena_bytes = 1u << 20) {
    static Game* g = nullptr;
    if (g) return g;
    install_renderer(new TestRenderer(test_engine(), TestRenderer::Commands::run_at_once, arena_bytes));
    ScratchGameFolder folder("bench");
    folder.write_init("function game_init() end\n");
    folder.enter();
    g = build_game(nullptr);
    return g;
}
