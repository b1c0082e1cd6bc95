// The platform renderers: the render-command pipeline bound to SDL2. The
// initializer opens the one window with a GL context, as the game settings
// ask (platform/settings.h; 1280 x 720 by default), and loads GL entry
// points; from then on the renderer's width and height are the drawable's
// real size. Every rendered frame clears the screen and pumps window events
// at its start and swaps buffers at its end, then sleeps out the rest of
// the frame when the settings cap the frame rate. The time source is SDL's
// millisecond clock.
//
// SDLRenderer queues commands to a render thread (start() it; the window,
// the context and the event pump then live on that thread). SDLNTRenderer
// runs every command on the caller's thread the moment it is queued; it is
// the one the entry builds (initialize() on the main thread).
#pragma once

#include "core/renderer.h"

struct SDL_Window;
struct GameSettings;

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

// Changes the open window to match `next` (title, size, fullscreen,
// resizable, vsync, clear colour, frame cap) and makes it the settings in
// force; without an open window only the settings change. A new size
// reaches the game when the window reports it (window_size_changed).
void window_apply(const GameSettings& next);
// Reads the drawable's size after the window reported a change: the
// renderer's size, the GL viewport and the default transform follow. True
// when the size changed; false without an open window.
bool window_size_changed();
