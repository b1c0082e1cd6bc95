// The engine singleton. One Zinder exists for the whole run, reached through
// ZINDER: it owns the renderer, the game logic, the audio system, the clock
// pool and the list of loaded images.
#pragma once

#include "core/listlib.h"
#include "core/memlib.h"

class Renderer;
class GameLogic;
class Task;

// A scaled millisecond clock; one per world.
struct Clock {
    long cycles;       // elapsed game time in whole milliseconds (32-bit range)
    float time_scale;  // applied to every update; 1.0 at creation

    float update(float seconds);  // returns the scaled seconds
    long time() const { return cycles; }
    static float cycles_to_seconds(long cycles);
    static long seconds_to_cycles(float seconds);
};

class Zinder {
public:
    Renderer* renderer = nullptr;
    GameLogic* logic = nullptr;
    Task* audio = nullptr;  // the audio system (audio/audio_system.h: engine_audio())
    FixedAllocator* clock_pool;
    SimpleDLL images;  // loaded images (render/image.h), newest first

    Zinder();
    Zinder(const Zinder&) = delete;
    Zinder& operator=(const Zinder&) = delete;

    Clock* clock_make();
    void clock_free(Clock* clock);
};

extern Zinder* ZINDER;
