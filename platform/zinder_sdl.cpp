// SDL window, GL context, per-frame event pump and buffer swap.
#include "platform/zinder_sdl.h"

#include <GL/glew.h>
#include <SDL.h>

#include <cstdio>

#include "core/fail.h"
#include "platform/input.h"
#include "render/zinder_gl.h"

namespace {
// A frame arena's first block: an ordinary frame's commands, sprites and calls
// fit; a bigger frame grows the arena.
constexpr unsigned kArenaSize = 0x100000;
}  // namespace

SDLRenderer::SDLRenderer(Zinder* engine, int frames, unsigned arena_size)
    : Renderer(engine, frames, arena_size) {}

SDLRenderer* sdl_renderer(Zinder* engine) {
    return new SDLRenderer(engine, 2, kArenaSize);  // lives for the whole run
}

SDLNTRenderer* sdl_nonthreaded_renderer(Zinder* engine) {
    return new SDLNTRenderer(engine, 1, kArenaSize);  // lives for the whole run
}

void SDLRenderer::initializer() {
    sdl_remap_table_init();
    fputs("INFO: renderer_init\n", stderr);
    // Video only: the audio system starts SDL's audio itself, and a machine
    // without sound still runs the game (audio/sdl_audio.h).
    if (SDL_Init(SDL_INIT_VIDEO) < 0) fail_exit("Unable to init SDL: %s\n", SDL_GetError());
    // Sprites are drawn in order and nothing tests depth: a context
    // without a depth buffer has nothing to clear each frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    window = SDL_CreateWindow("ZQL", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(width),
                              static_cast<int>(height), SDL_WINDOW_OPENGL);
    if (!window)
        fail_exit("Unable to set %dx%d video: %s\n", static_cast<int>(width), static_cast<int>(height),
                  SDL_GetError());
    // Stays current on this thread, which from now on does all GL work.
    SDL_GL_CreateContext(window);
    if (glewInit() != GLEW_OK) fail_exit("Failed to initialize GLEW\n");
    fputs("INFO: glew initialized\n", stderr);
    renderer_gl_initialize(this);
}

bool SDLRenderer::step() {
    InputState_ state;
    inputstate_latest(&state);
    if (state.quit) return false;
    return Renderer::step();
}

void SDLRenderer::renderer_begin_frame() {
    Renderer::renderer_begin_frame();
    glClear(GL_COLOR_BUFFER_BIT);
    // Input is sampled once per rendered frame, before the game update.
    update_input_state();
}

void SDLRenderer::renderer_end_frame(StackAllocator_* arena) {
    SDL_GL_SwapWindow(window);
    Renderer::renderer_end_frame(arena);
}

void SDLRenderer::gl_bufinit(GLMemory* m) { gl_memory_init(m); }
void* SDLRenderer::gl_claim(GLMemory* m, unsigned size) { return gl_memory_claim(m, size); }
void SDLRenderer::gl_unclaim(GLMemory* m) { gl_memory_unclaim(m); }

long SDLRenderer::time_millis() { return static_cast<long>(SDL_GetTicks()); }
void SDLRenderer::sleep_millis(long ms) { SDL_Delay(static_cast<Uint32>(ms)); }
void SDLRenderer::show_mouse(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void SDLNTRenderer::enqueue(CommandFn fn, void* arg) { fn(arg); }
