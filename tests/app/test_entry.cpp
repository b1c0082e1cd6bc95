// The real executable (ZINDER_EXE) on a game that does nothing
// (tests/fixtures/idle): it opens its window, keeps presenting frames, and
// ends with status 0 when the window is closed. There is no window manager
// under Xvfb, so the test closes the window itself the way one would:
// WM_DELETE_WINDOW, or SIGTERM, which SDL turns into a quit event.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/fixture_run.h"
#include "support/x_display.h"

namespace {

enum class CloseBy { DeleteWindowMessage, Sigterm };

std::string window_title(Display* d, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, w, &name) && name) {
        title = name;
        XFree(name);
    }
    return title;
}

// The centre pixel the window shows, as 0xRRGGBB; -1 while it is not viewable.
long centre_pixel(Display* d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return -1;
    XImage* image = XGetImage(d, w, a.width / 2, a.height / 2, 1, 1, AllPlanes, ZPixmap);
    if (!image) return -1;
    long v = static_cast<long>(XGetPixel(image, 0, 0) & 0xffffff);
    XDestroyImage(image);
    return v;
}

void run_until_closed(CloseBy how) {
    Display* d = open_test_display();
    ASSERT_NE(d, nullptr) << "needs an X server (run under xvfb-run)";
    XSetErrorHandler(&ignore_x_errors);  // windows may vanish while we look at them

    FixtureRun engine("idle");
    engine.launch();
    if (::testing::Test::HasFatalFailure()) return;

    // Wait for the window, then for the frames it presents: the engine's clear
    // colour (240, 240, 225) in the window proves frames are being swapped in.
    Window w = 0;
    long pixel = -1;
    const auto deadline = RunClock::now() + std::chrono::seconds(60);
    while (RunClock::now() < deadline && !engine.poll()) {
        if (!w) w = find_window_of(d, engine.pid);
        if (w) pixel = centre_pixel(d, w);
        if (pixel == 0xf0f0e1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(engine.exited) << "the engine ended before it was closed:\n" << engine.err();
    ASSERT_NE(w, 0u) << "no window appeared:\n" << engine.err();
    EXPECT_EQ(window_title(d, w), "ZQL");
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
    EXPECT_EQ(a.width, 1280);
    EXPECT_EQ(a.height, 720);
    ASSERT_EQ(pixel, 0xf0f0e1) << "the window never showed a presented frame";
    // Still running a while later: the frame loop does not end by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(engine.poll()) << engine.err();

    if (how == CloseBy::DeleteWindowMessage) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    } else {
        kill(engine.pid, SIGTERM);
    }
    XCloseDisplay(d);

    ASSERT_TRUE(engine.wait_exit(std::chrono::seconds(30)))
        << "the engine kept running after its window was closed";
    ASSERT_TRUE(WIFEXITED(engine.status)) << "ended by signal " << WTERMSIG(engine.status);
    EXPECT_EQ(WEXITSTATUS(engine.status), 0) << engine.err();
    const std::string log = engine.err();
    EXPECT_NE(log.find("INFO: renderer_init\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: glew initialized\n"), std::string::npos) << log;
}

}  // namespace

TEST(Entry, ClosingTheWindowEndsTheProcessWithStatusZero) { run_until_closed(CloseBy::DeleteWindowMessage); }

TEST(Entry, SigtermEndsTheProcessWithStatusZero) { run_until_closed(CloseBy::Sigterm); }
