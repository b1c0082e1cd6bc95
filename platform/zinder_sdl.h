// The platform renderers: the render-command pipeline bound to SDL2. The
// initializer opens the one 1280 x 720 window with a GL context and loads GL
// entry points; every rendered frame clears the screen and pumps window
// events at its start and swaps buffers at its end. The time source is SDL's
// millisecond clock.
//
// SDLRenderer queues commands to a render thread (start() it; the window,
// the context and the event pump then live on that thread). SDLNTRenderer
// runs every command on the caller's thread the moment it is queued; it is
// the one the entry builds (initialize() on the main thread).
#pragma once

#include "core/renderer.h"

struct SDL_Window;

class SDLRenderer : public Renderer {
public:
    SDL_Window* window = nullptr;

    SDLRenderer(Zinder* engine, int frames, unsigned arena_size);

    void initializer() override;
    // False once the window system asked to quit; otherwise renders one frame.
    bool step() override;
    void renderer_begin_frame() override;
    void renderer_end_frame(StackAllocator_* arena) override;
    void gl_bufinit(GLMemory* m) override;
    void* gl_claim(GLMemory* m, unsigned size) override;
    void gl_unclaim(GLMemory* m) override;
    long time_millis() override;
    void sleep_millis(long ms) override;
    void show_mouse(bool show) override;

protected:
    ~SDLRenderer() = default;
};

class SDLNTRenderer : public SDLRenderer {
public:
    using Renderer::enqueue;  // the renderable forms
    using SDLRenderer::SDLRenderer;
    // Runs fn(arg) at once; allocates and queues nothing.
    void enqueue(CommandFn fn, void* arg) override;

protected:
    ~SDLNTRenderer() = default;
};

// Two frame arenas of 1 MiB to start with (each grows when a frame needs
// more): the game may build one frame while the render thread draws the
// previous one.
SDLRenderer* sdl_renderer(Zinder* engine);
// One frame arena, 1 MiB to start with; commands run inline.
SDLNTRenderer* sdl_nonthreaded_renderer(Zinder* engine);
