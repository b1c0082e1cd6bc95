// window_shot: writes a PNG of the X window of a running program.
//
//   window_shot PID OUT.png
//
// Waits up to 30 seconds for a top-level window of process PID to appear,
// then reads it (tools/window_grab.h) and writes it. The display is the one
// in DISPLAY. Exit status 1 with a message when there is no such window or
// it cannot be read or written.
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tools/window_grab.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: window_shot PID OUT.png\n");
        return 2;
    }
    pid_t pid = static_cast<pid_t>(atol(argv[1]));
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "window_shot: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(&ignore_x_errors);
    Window w = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(w = find_window_of(d, pid)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    WindowPicture picture;
    if (!w || !grab_window(d, w, &picture)) {
        fprintf(stderr, "window_shot: no readable window of process %ld\n", static_cast<long>(pid));
        return 1;
    }
    XCloseDisplay(d);
    if (!stbi_write_png(argv[2], picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3)) {
        fprintf(stderr, "window_shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
