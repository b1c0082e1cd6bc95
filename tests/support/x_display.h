// The X display the window tests look at, and the events they send to an
// engine's window through it. Include it after gtest: Xlib defines macros
// (None, Bool) that gtest uses as names.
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

// A key event (KeyPress or KeyRelease) for `sym` with modifier `state`, at
// window point (10, 10).
inline void send_key(Display* d, Window w, int type, KeySym sym, Time time = CurrentTime, unsigned state = 0) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = d;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.subwindow = None;
    e.xkey.time = time;
    e.xkey.x = e.xkey.y = e.xkey.x_root = e.xkey.y_root = 10;
    e.xkey.same_screen = True;
    e.xkey.state = state;
    e.xkey.keycode = XKeysymToKeycode(d, sym);
    XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
}

// A move of the pointer to window point (x, y), counted from the top left
// as X counts.
inline void send_motion(Display* d, Window w, int x, int y) {
    XEvent e{};
    e.xmotion.type = MotionNotify;
    e.xmotion.display = d;
    e.xmotion.window = w;
    e.xmotion.root = DefaultRootWindow(d);
    e.xmotion.time = CurrentTime;
    e.xmotion.x = e.xmotion.x_root = x;
    e.xmotion.y = e.xmotion.y_root = y;
    e.xmotion.same_screen = True;
    XSendEvent(d, w, True, PointerMotionMask, &e);
}

// A button event (ButtonPress or ButtonRelease) of `button` at (x, y).
inline void send_button(Display* d, Window w, int type, unsigned button, int x = 10, int y = 10) {
    XEvent e{};
    e.xbutton.type = type;
    e.xbutton.display = d;
    e.xbutton.window = w;
    e.xbutton.root = DefaultRootWindow(d);
    e.xbutton.time = CurrentTime;
    e.xbutton.x = e.xbutton.x_root = x;
    e.xbutton.y = e.xbutton.y_root = y;
    e.xbutton.button = button;
    e.xbutton.same_screen = True;
    XSendEvent(d, w, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
}
