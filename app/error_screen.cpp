// The error screen: its own small loop of events, drawing and buffer swaps,
// run inside fail_exit where the failure happened, so it works whatever
// state the game was left in (mid-frame, inside a script, before any atlas
// loaded). It draws with the engine's own font (render/debug_text.h).
#include "app/error_screen.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/watch.h"
#include "core/color.h"
#include "core/fail.h"
#include "core/zinder.h"
#include "platform/zinder_sdl.h"
#include "render/debug_text.h"
#include "render/gl_ops.h"

namespace {

char** restart_argv = nullptr;
const char* restart_dir = nullptr;
GameWatch* screen_watch = nullptr;
SDL_threadID main_thread = 0;  // the one that owns the window and its GL context

const char kHeading[] = "The game stopped with an error.";
const char kKeys[] = "Escape: quit    Ctrl+C: copy this text    R: restart the game";
const char kKeysWatching[] =
    "Escape: quit    Ctrl+C: copy this text    R: restart the game (or save a file of the game)";

// The message cut into lines no wider than `columns`, tabs expanded.
std::string wrap(const std::string& text, size_t columns) {
    std::string out;
    size_t column = 0;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            out += '\n';
            column = 0;
            continue;
        }
        if (c == '\t') {
            const size_t next = (column / 4 + 1) * 4;
            out.append(next - column, ' ');
            column = next;
        } else {
            out += c;
            ++column;
        }
        if (column >= columns) {
            out += '\n';
            column = 0;
        }
    }
    return out;
}

[[noreturn]] void restart() {
    fputs("INFO: restarting the game\n", stderr);
    fflush(stderr);
    fflush(stdout);
    if (restart_dir && chdir(restart_dir) != 0) perror("zinder: restart");
    execv("/proc/self/exe", restart_argv);
    perror("zinder: restart");
    exit(1);
}

void show(const char* message) {
    // A failure on another thread (the audio device's) cannot draw: the box.
    if (SDL_ThreadID() != main_thread) return;
    SDLRenderer* renderer = dynamic_cast<SDLRenderer*>(ZINDER ? ZINDER->renderer : nullptr);
    // No window yet: the message box, as for any failure before the game runs.
    if (!renderer || !renderer->window || !SDL_GL_GetCurrentContext()) return;
    if (!debug_text_ready()) return;

    std::string body = message;
    while (!body.empty() && body.back() == '\n') body.pop_back();
    const int width = int(renderer->width), height = int(renderer->height);
    const float margin = 24;
    const size_t columns = size_t((float(width) - 2 * margin) / float(debug_text_cell_width()));
    const std::string text = wrap(body, columns);
    const char* keys = screen_watch ? kKeysWatching : kKeys;
    // The clipboard gets the message itself: what a bug report needs.
    const std::string copied = body + "\n";

    // Keys held when the game failed must not act here: only presses from now on count.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_KEYUP);
    SDL_ShowCursor(SDL_ENABLE);
    bool echoed = false;
    const char* echo = getenv("ZINDER_ERROR_SCREEN_ECHO");
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) exit(1);
            if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) exit(1);
            if (e.type != SDL_KEYDOWN) continue;
            const SDL_Keycode key = e.key.keysym.sym;
            if (key == SDLK_ESCAPE) exit(1);
            if (key == SDLK_c) {
                if (SDL_SetClipboardText(copied.c_str()) == 0) {
                    fputs("INFO: the error is on the clipboard\n", stderr);
                    if (echo && *echo) {
                        char* back = SDL_GetClipboardText();
                        printf("CLIPBOARD\n%s", back ? back : "");
                        fflush(stdout);
                        SDL_free(back);
                    }
                }
            }
            if (key == SDLK_r) restart();
        }
        if (screen_watch && screen_watch->poll().any()) restart();

        gl_clear_to(Color{0.12f, 0.05f, 0.08f, 1.0f});
        debug_text_begin(width, height);
        const float ch = float(debug_text_cell_height());
        debug_text_draw(kHeading, margin, margin, 2.0f, Color{1.0f, 0.45f, 0.4f, 1.0f});
        debug_text_draw(text.c_str(), margin, margin + 3 * ch, 1.0f, Color{1, 1, 1, 1});
        debug_text_panel(0, float(height) - 2 * ch, float(width), 2 * ch, Color{0.3f, 0.1f, 0.15f, 1.0f});
        debug_text_draw(keys, margin, float(height) - 1.5f * ch, 1.0f, Color{1.0f, 0.9f, 0.6f, 1.0f});
        SDL_GL_SwapWindow(renderer->window);
        // A test reads what the screen drew from standard output.
        if (!echoed && echo && *echo) {
            printf("ERROR SCREEN\n%s\n%s\n%s\n", kHeading, text.c_str(), keys);
            fflush(stdout);
            echoed = true;
        }
        SDL_Delay(30);
    }
}

}  // namespace

void error_screen_install(char** argv, const char* start_dir, GameWatch* watch) {
    restart_argv = argv;
    restart_dir = start_dir;
    screen_watch = watch;
    main_thread = SDL_ThreadID();
    fail_exit_set_screen(show);
}
