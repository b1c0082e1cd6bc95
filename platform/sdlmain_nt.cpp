// Entry point: build the engine singleton and its tasks, then run the game
// logic's frame loop on the main thread until the window system asks to quit.
// Command-line arguments are not used.
#include <SDL.h>

#include "core/gamelogic.h"
#include "core/renderer.h"
#include "core/zinder.h"
#include "platform/input.h"
#include "platform/zinder_sdl.h"
#include "world/game.h"

// The frame loop stops at the start of the frame after the event pump saw a
// quit event.
static bool quit_requested() {
    InputState_ state;
    inputstate_latest(&state);
    return state.quit != 0;
}

int main(int argc, char** argv) {
    Zinder* engine = lib_init(argc, argv);
    engine->renderer = sdl_nonthreaded_renderer(engine);
    engine->logic = default_gamelogic(engine);
    // The streaming audio system is built here once it exists; until then
    // engine->audio stays null and the frame loop skips the audio step.

    GameHooks hooks = gamelogic_hooks();
    hooks.quit_requested = &quit_requested;
    gamelogic_set_hooks(hooks);
    // The game logic builds the Game (which runs the start-up script) and
    // updates it once per frame.
    game_install_hooks();

    // Window, GL context and GL state, on this thread: the non-threaded
    // renderer is never started as a thread.
    engine->renderer->initialize();
    // The audio system is initialised here, after the window.
    engine->logic->run();
    // The engine, its window and its tasks live until the process ends.
    return 0;
}
