// The engine singleton. One Zinder exists for the whole run, reached through
// ZINDER: it owns the renderer, the game logic, the audio system, the clock
// and image pools and the list of loaded images.
#pragma once

#include "core/listlib.h"
#include "core/memlib.h"

class Renderer;
class GameLogic;
class Task;
class Texture;
struct BaseSprite_;

// The audio system is a Task; its own header arrives with the audio code.
using AudioSystem = Task;

// A scaled millisecond clock; one per world.
struct Clock {
    long cycles;       // elapsed game time in whole milliseconds (32-bit range)
    float time_scale;  // applied to every update; 1.0 at creation

    float update(float seconds);  // returns the scaled seconds
    long time() const { return cycles; }
    static float cycles_to_seconds(long cycles);
    static long seconds_to_cycles(float seconds);
};

// One decoded image and its texture; lives in Zinder::image_pool.
struct ImageResource_ {
    DLLNode_ node;  // first: a node pointer is the record pointer
    int width;
    int height;
    Texture* texture;
    int channels;
    unsigned char* pixels;  // released by the render side after upload
};

class Zinder {
public:
    Renderer* renderer = nullptr;
    GameLogic* logic = nullptr;
    AudioSystem* audio = nullptr;
    FixedAllocator* clock_pool;
    FixedAllocator* image_pool;
    SimpleDLL images;  // newest first

    Zinder();
    Zinder(const Zinder&) = delete;
    Zinder& operator=(const Zinder&) = delete;

    Clock* clock_make();
    void clock_free(Clock* clock);
    ImageResource_* image_load(const char* path);
    void image_free(ImageResource_* image);
    void images_free();
    BaseSprite_* make_sprite();
};

extern Zinder* ZINDER;

// Creates the singleton, stores it in ZINDER and sets up the input tables.
Zinder* lib_init(int argc, char** argv);

// Image loading's GL side, supplied by the GL backend: an empty texture
// record (no GL name yet), and the render commands that upload and release.
Texture* texture_make_empty();
void renderer_finish_image_load(void* image_resource);
void renderer_finish_image_free(void* texture);
