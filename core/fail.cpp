// fail_exit: format, log to stderr, show the box (unless quiet or no display), exit 1.
#include "core/fail.h"

#include <SDL.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

static bool g_quiet = false;
static FatalScreen g_screen = nullptr;
static bool g_in_screen = false;

void fail_exit_set_quiet(bool quiet) { g_quiet = quiet; }
void fail_exit_set_screen(FatalScreen screen) { g_screen = screen; }

void fail_exit(const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);

    // Standard error gets the message itself, newline-terminated once.
    fputs(buffer, stderr);
    size_t n = 0;
    while (buffer[n]) ++n;
    if (n == 0 || buffer[n - 1] != '\n') fputc('\n', stderr);
    fflush(stderr);

    // A message box with no window system behind it would either fail at
    // once or, under some drivers, wait for a click that never comes.
    const char* no_box = getenv("ZINDER_NO_MESSAGE_BOX");
    if (!g_quiet && !(no_box && *no_box)) {
        if (g_screen && !g_in_screen) {
            g_in_screen = true;
            g_screen(buffer);
        }
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "fail-exit", buffer, nullptr);
    }
    exit(1);
}
