#include "core/gamelogic.h"

#include <cstdio>

#include "core/frame_stats.h"
#include "core/renderer.h"
#include "core/seam.h"
#include "core/utils.h"
#include "core/zinder.h"

// The game's scripts first, then the engine scripts a game folder carries;
// the engine's own resource folder, when one was found, comes last.
static const char kPackagePath[] = "resources/?.lua;zinder/engine_resources/?.lua";

DefaultGameLogic::DefaultGameLogic(Zinder* e) : GameLogic(e), last_time(16.666666f) {}

DefaultGameLogic* default_gamelogic(Zinder* engine) {
    return new DefaultGameLogic(engine);  // lives for the whole run
}

float DefaultGameLogic::clamp_elapsed(float elapsed) {
    if (elapsed > 100.0f) return 100.0f;
    if (elapsed < 1.0f) return 1.0f;
    return elapsed;
}

void DefaultGameLogic::initializer() {
    if (const char* dir = engine_resource_dir())
        snprintf(package_path_, sizeof(package_path_), "%s;%s/?.lua", kPackagePath, dir);
    else
        snprintf(package_path_, sizeof(package_path_), "%s", kPackagePath);
    engine->renderer->await_initialization();
    rebuild_game();
}

void DefaultGameLogic::rebuild_game() {
    Renderer* renderer = engine->renderer;
    GameHooks& hooks = seam<GameHooks>();
    renderer->begin_frame();
    hooks.destroy_game();
    hooks.create_game(package_path_);
    renderer->end_frame();
    last_time = static_cast<float>(static_cast<int>(renderer->time_millis()));
}

bool DefaultGameLogic::step() {
    Renderer* renderer = engine->renderer;
    float now = static_cast<float>(static_cast<int>(renderer->time_millis()));
    float elapsed = clamp_elapsed(now - last_time);
    last_time = now;

    // The quit flag was set by the previous frame's event pump; a run of a
    // set length ends the same way once its frames are done.
    GameHooks& hooks = seam<GameHooks>();
    if (hooks.quit_requested()) return false;
    if (frame_limit >= 0 && frames_run >= frame_limit) return false;
    ++frames_run;

    frame_stats_frame_start();
    renderer->begin_frame();
    hooks.update_game(static_cast<long>(elapsed));
    frame_stats_update_done();
    hooks.finish_frame();
    renderer->end_frame();
    frame_stats_frame_done();
    if (engine->audio) engine->audio->step();
    return true;
}
