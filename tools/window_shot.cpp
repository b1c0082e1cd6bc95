// window_shot: writes a PNG of the X window of a running program.
//
//   window_shot PID OUT.png [SHRINK]
//
// Waits up to 30 seconds for a top-level window of process PID to appear,
// then reads it (tools/window_grab.h) and writes it; with SHRINK (a whole
// number, 1 to 16) each SHRINK x SHRINK block of pixels becomes one, their
// average, for small gallery pictures. The display is the one
// in DISPLAY. Exit status 1 with a message when there is no such window or
// it cannot be read or written.
#include <stb/stb_image_write.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include "tools/window_grab.h"

int main(int argc, char** argv) {
    const int shrink = argc == 4 ? atoi(argv[3]) : 1;
    if ((argc != 3 && argc != 4) || shrink < 1 || shrink > 16) {
        fprintf(stderr, "usage: window_shot PID OUT.png [SHRINK]\n");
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
    if (shrink > 1) {
        const int w = picture.width / shrink, h = picture.height / shrink;
        std::vector<unsigned char> small(size_t(w) * size_t(h) * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int dy = 0; dy < shrink; ++dy)
                        for (int dx = 0; dx < shrink; ++dx)
                            sum += picture.rgb[(size_t(y * shrink + dy) * size_t(picture.width) +
                                                size_t(x * shrink + dx)) *
                                                   3 +
                                               size_t(c)];
                    small[(size_t(y) * size_t(w) + size_t(x)) * 3 + size_t(c)] =
                        static_cast<unsigned char>(sum / (shrink * shrink));
                }
        picture.width = w;
        picture.height = h;
        picture.rgb = std::move(small);
    }
    if (!stbi_write_png(argv[2], picture.width, picture.height, 3, picture.rgb.data(), picture.width * 3)) {
        fprintf(stderr, "window_shot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
