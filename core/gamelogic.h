// The game logic: the task whose loop is the frame loop. The default game
// logic measures elapsed time with the renderer's clock, clamps it to
// 1..100 ms, and runs one frame per step: begin_frame, game update,
// end_frame, audio step. It stops at a quit request, or after a set number
// of frames when it was given one (the executable's --frames). The game
// itself and the quit flag belong to higher layers; they are reached
// through the GameHooks seam (core/seam.h), so that the loop stays here and
// can be tested on its own.
#pragma once

#include "core/task.h"

class Zinder;

// What the frame loop asks of the layers above it. The base versions are
// what runs while nothing is installed: no game, never a quit.
class GameHooks {
public:
    virtual ~GameHooks() = default;
    // Builds the game inside the start-up frame (runs the start-up script).
    virtual void create_game(const char* /*package_path*/) {}
    // Destroys the game built last, if any, inside a frame (before building
    // it again).
    virtual void destroy_game() {}
    // Advances the game by whole milliseconds.
    virtual void update_game(long /*ms*/) {}
    // True once the window system has asked to quit (or the program wants
    // the loop to end for another reason: a failed game, a reload).
    virtual bool quit_requested() { return false; }
    // Runs after the update, before the frame ends: what is drawn over the
    // game (overlays) and what reads the finished picture (screenshots).
    virtual void finish_frame() {}
};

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
    // Frames to run before stopping as if a quit had been asked for;
    // negative: no limit. The start-up frame does not count.
    long frame_limit = -1;
    long frames_run = 0;  // game updates so far

    explicit DefaultGameLogic(Zinder* e);
    void initializer() override;
    bool step() override;

    // Builds the game again (the old one is gone) inside a frame of its own,
    // as the initializer did; the next step measures time from here. For a
    // program that restarts its game without restarting itself.
    void rebuild_game();

    // Elapsed milliseconds between two readings, clamped to 1..100.
    static float clamp_elapsed(float elapsed);

protected:
    ~DefaultGameLogic() = default;

private:
    char package_path_[1024] = {0};
};

DefaultGameLogic* default_gamelogic(Zinder* engine);
