// The one fatal exit of the engine. The message goes to standard error first,
// so the reason survives where nobody sees the message box (CI, logs, a
// headless run), then to the error screen the executable installs (once a
// window exists), else to an SDL message box titled "fail-exit"; the process
// exits with status 1.
#pragma once

#if defined(__GNUC__)
#define ZINDER_PRINTF(f, a) __attribute__((format(printf, f, a)))
#else
#define ZINDER_PRINTF(f, a)
#endif

[[noreturn]] void fail_exit(const char* format, ...) ZINDER_PRINTF(1, 2);

// Set by tests and headless tools: skip the message box, keep the rest.
void fail_exit_set_quiet(bool quiet);

// What shows the message instead of the box once there is a window: the
// executable's error screen. It is called after standard error has the
// message, only when a box would have been shown, and never again while it
// runs (a failure inside it falls back to the box). It may end the process
// itself; when it returns, the box is shown as without it.
using FatalScreen = void (*)(const char* message);
void fail_exit_set_screen(FatalScreen screen);
