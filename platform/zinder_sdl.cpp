// SDL window, GL context, per-frame event pump and buffer swap.
#include "platform/zinder_sdl.h"

#include <GL/glew.h>
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "core/fail.h"
#include "platform/input.h"
#include "platform/settings.h"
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

namespace {

SDLRenderer* g_window_renderer = nullptr;  // the renderer whose window is open

// A size the game asked for that the display cannot show falls back to the
// default, as a bad value in the settings file does; `origin` names where
// the size came from.
void fit_to_display(GameSettings* s, const char* origin) {
    SDL_DisplayMode mode;
    if (s->fullscreen || SDL_GetDesktopDisplayMode(0, &mode) != 0) return;
    static const GameSettings defaults;
    struct Side {
        const char* key;
        int* value;
        int display;
        int fallback;
    };
    for (Side side : {Side{"width", &s->width, mode.w, defaults.width},
                      Side{"height", &s->height, mode.h, defaults.height}}) {
        if (*side.value > side.display && *side.value != side.fallback) {
            fprintf(stderr, "WARNING: %s: %s: %d is more than the display's %d; using the default %d\n",
                    origin, side.key, *side.value, side.display, side.fallback);
            *side.value = side.fallback;
        }
    }
}

// Adaptive synchronisation where the driver has it (a late frame is shown
// at once instead of waiting a whole refresh), plain where not.
void set_swap_interval(bool vsync) {
    if (!vsync) {
        SDL_GL_SetSwapInterval(0);
        return;
    }
    if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
}

// The frame cap: each frame is given 1/fps_max seconds from the previous
// frame's deadline, so short sleeps do not drift; a frame later than a
// whole period starts the count again from now instead of hurrying.
class FramePacer {
public:
    void pace(int fps_max) {
        using Clock = std::chrono::steady_clock;
        const Clock::time_point now = Clock::now();
        if (fps_max <= 0) {
            deadline_ = now;
            return;
        }
        const auto period = std::chrono::nanoseconds(1000000000L / fps_max);
        deadline_ += period;
        if (deadline_ < now - period || deadline_ > now + period) deadline_ = now;
        if (deadline_ > now) std::this_thread::sleep_until(deadline_);
    }

private:
    std::chrono::steady_clock::time_point deadline_{};
};

FramePacer g_pacer;

}  // namespace

void SDLRenderer::initializer() {
    sdl_remap_table_init();
    fputs("INFO: renderer_init\n", stderr);
    // Video only: the audio system starts SDL's audio itself, and a machine
    // without sound still runs the game (audio/sdl_audio.h).
    if (SDL_Init(SDL_INIT_VIDEO) < 0) fail_exit("Unable to init SDL: %s\n", SDL_GetError());
    // Gamepads are optional: a machine where they cannot be read still runs the game.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) < 0)
        fprintf(stderr, "WARNING: gamepads are not read: %s\n", SDL_GetError());
    GameSettings& settings = game_settings();
    fit_to_display(&settings, kSettingsFile);
    width = static_cast<unsigned>(settings.width);
    height = static_cast<unsigned>(settings.height);
    // Sprites are drawn in order and nothing tests depth: a context
    // without a depth buffer has nothing to clear each frame.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (settings.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (settings.resizable) flags |= SDL_WINDOW_RESIZABLE;
    window = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              static_cast<int>(width), static_cast<int>(height), flags);
    if (!window)
        fail_exit("Unable to set %dx%d video: %s\n", static_cast<int>(width), static_cast<int>(height),
                  SDL_GetError());
    // Stays current on this thread, which from now on does all GL work.
    SDL_GL_CreateContext(window);
    if (glewInit() != GLEW_OK) fail_exit("Failed to initialize GLEW\n");
    fputs("INFO: glew initialized\n", stderr);
    set_swap_interval(settings.vsync);
    // Fullscreen, or a window manager that would not give the size asked
    // for: everything sized by the drawable follows its real size.
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    if (w > 0 && h > 0) {
        width = static_cast<unsigned>(w);
        height = static_cast<unsigned>(h);
    }
    settings.width = static_cast<int>(width);
    settings.height = static_cast<int>(height);
    renderer_gl_initialize(this);
    const Color& c = settings.clear_color;
    glClearColor(c.r, c.g, c.b, c.a);
    // Typed text is delivered only while a game asks for it (game:start_text_input).
    SDL_StopTextInput();
    g_window_renderer = this;
}

bool window_size_changed() {
    SDLRenderer* r = g_window_renderer;
    if (!r || !r->window) return false;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(r->window, &w, &h);
    if (w <= 0 || h <= 0 || (unsigned(w) == r->width && unsigned(h) == r->height)) return false;
    r->width = static_cast<unsigned>(w);
    r->height = static_cast<unsigned>(h);
    game_settings().width = w;
    game_settings().height = h;
    glViewport(0, 0, w, h);
    r->transform.orthographic_proj(0.0f, float(w), 0.0f, float(h), -1.0f, 1.0f);
    return true;
}

void window_apply(const GameSettings& next) {
    GameSettings& now = game_settings();
    SDLRenderer* r = g_window_renderer;
    GameSettings wanted = next;
    if (r && r->window) {
        fit_to_display(&wanted, "game:set_window");
        SDL_Window* w = r->window;
        if (wanted.title != now.title) SDL_SetWindowTitle(w, wanted.title.c_str());
        if (wanted.resizable != now.resizable) SDL_SetWindowResizable(w, wanted.resizable ? SDL_TRUE : SDL_FALSE);
        if (wanted.fullscreen != now.fullscreen)
            SDL_SetWindowFullscreen(w, wanted.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        if (!wanted.fullscreen && (wanted.width != now.width || wanted.height != now.height))
            SDL_SetWindowSize(w, wanted.width, wanted.height);
        if (wanted.vsync != now.vsync) set_swap_interval(wanted.vsync);
        const Color& c = wanted.clear_color;
        glClearColor(c.r, c.g, c.b, c.a);
    }
    // The size stays what the drawable has until the window reports its
    // new one: the event pump reads it and hands it to the game.
    const int width = now.width, height = now.height;
    now = wanted;
    if (r && r->window) {
        now.width = width;
        now.height = height;
    }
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
    gl_release_stream_storage();
    SDL_GL_SwapWindow(window);
    g_pacer.pace(game_settings().fps_max);
    Renderer::renderer_end_frame(arena);
}

void SDLRenderer::gl_bufinit(GLMemory* m) { gl_memory_init(m); }
void* SDLRenderer::gl_claim(GLMemory* m, unsigned size) { return gl_memory_claim(m, size); }
void SDLRenderer::gl_unclaim(GLMemory* m) { gl_memory_unclaim(m); }

long SDLRenderer::time_millis() { return static_cast<long>(SDL_GetTicks()); }
void SDLRenderer::sleep_millis(long ms) { SDL_Delay(static_cast<Uint32>(ms)); }
void SDLRenderer::show_mouse(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void SDLNTRenderer::enqueue(CommandFn fn, void* arg) { fn(arg); }
