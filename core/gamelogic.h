// The game logic: the task whose loop is the frame loop. The default game
// logic measures elapsed time with the renderer's clock, clamps it to
// 1..100 ms, and runs one frame per step: begin_frame, game update,
// end_frame, audio step. The game itself, the quit flag and the colour
// tables belong to higher layers; they plug in through GameHooks so that
// the loop stays here and can be tested on its own.
#pragma once

#include "core/task.h"

class Zinder;

struct GameHooks {
    // Builds the game inside the start-up frame (runs the start-up script).
    void (*create_game)(const char* package_path) = nullptr;
    // Advances the game by whole milliseconds.
    void (*update_game)(long ms) = nullptr;
    // True once the window system has asked to quit.
    bool (*quit_requested)() = nullptr;
    // One-time tables built before the game (colour temperatures).
    void (*init_tables)() = nullptr;
};

// Installed by the entry (or a test) before the game logic runs.
void gamelogic_set_hooks(const GameHooks& hooks);
const GameHooks& gamelogic_hooks();

class GameLogic : public Task {
public:
    Zinder* engine;
    explicit GameLogic(Zinder* e) : engine(e) {}

protected:
    ~GameLogic() = default;
};

class DefaultGameLogic : public GameLogic {
public:
    float last_time;  // time source reading at the previous frame, ms

    explicit DefaultGameLogic(Zinder* e);
    void initializer() override;
    bool step() override;

    // Elapsed milliseconds between two readings, clamped to 1..100.
    static float clamp_elapsed(float elapsed);

protected:
    ~DefaultGameLogic() = default;
};

DefaultGameLogic* default_gamelogic(Zinder* engine);
