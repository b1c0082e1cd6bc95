// Screenshots: the window's current picture written as a PNG file. Read
// from the back buffer, so it is what the frame drew before the swap that
// shows it; call it from a render command queued after the frame's drawing.
//
// Render side only. Allocates the picture's pixels for the call.
#pragma once

#include <cstddef>

// Writes the window's width x height pixels to `path` as RGB PNG, its top
// row first. False with the reason in `error` when the file cannot be written.
bool screenshot_write_png(const char* path, int width, int height, char* error, size_t error_size);
