// The error screen: a failure that ends the game, once the window exists,
// is shown in the window (the message with its traceback, and the keys that
// quit, copy or restart) instead of in a message box, and stays until the
// player closes the window or presses Escape; the process then exits with
// status 1. Ctrl+C (or C) copies the text to the clipboard; R starts the
// game again by running the executable afresh with its own command line,
// since the failure may have happened anywhere inside the game and nothing
// of it can be trusted. Under --watch, a change in the game folder does the
// same, so fixing the script that failed restarts the game.
#pragma once

class GameWatch;

// Installs the screen as fail_exit's (core/fail.h). `argv` is the command
// line to run again, from the folder `start_dir` (both kept, not copied);
// `watch` is the watcher of the game folder, or null.
void error_screen_install(char** argv, const char* start_dir, GameWatch* watch);
