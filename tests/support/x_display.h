// The X display the window tests look at and send events through. Include it
// after gtest: Xlib defines macros (None, Bool) that gtest uses as names.
#pragma once

#include <X11/Xlib.h>
#include <unistd.h>

// Opens the display named by DISPLAY, trying again for up to five seconds:
// on a loaded machine the virtual X server can be slow to take a new
// connection while engine processes start and end around it.
inline Display* open_test_display() {
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (Display* d = XOpenDisplay(nullptr)) return d;
        usleep(100 * 1000);
    }
    return nullptr;
}
