#include "core/gamelogic.h"

#include <cstdio>

#include "core/renderer.h"
#include "core/zinder.h"

static const char kPackagePath[] = "resources/?.lua;zinder/engine_resources/?.lua";

static GameHooks g_hooks;

void gamelogic_set_hooks(const GameHooks& hooks) { g_hooks = hooks; }
const GameHooks& gamelogic_hooks() { return g_hooks; }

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
    char package_path[1024];
    snprintf(package_path, sizeof(package_path), "%s", kPackagePath);
    if (g_hooks.init_tables) g_hooks.init_tables();
    Renderer* renderer = engine->renderer;
    renderer->await_initialization();
    renderer->begin_frame();
    if (g_hooks.create_game) g_hooks.create_game(package_path);
    renderer->end_frame();
    last_time = static_cast<float>(static_cast<int>(renderer->time_millis()));
}

bool DefaultGameLogic::step() {
    Renderer* renderer = engine->renderer;
    float now = static_cast<float>(static_cast<int>(renderer->time_millis()));
    float elapsed = clamp_elapsed(now - last_time);
    last_time = now;

    // The quit flag was set by the previous frame's event pump.
    if (g_hooks.quit_requested && g_hooks.quit_requested()) return false;

    renderer->begin_frame();
    if (g_hooks.update_game) g_hooks.update_game(static_cast<long>(elapsed));
    renderer->end_frame();
    if (engine->audio) engine->audio->step();
    return true;
}
