// The real executable (ZINDER_EXE) in a scratch game folder: it opens its
// window, keeps presenting frames, and ends with status 0 when the window is
// closed. There is no window manager under Xvfb, so the test closes the
// window itself the way one would: WM_DELETE_WINDOW, or SIGTERM, which SDL
// turns into a quit event.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tools/window_grab.h"

namespace fs = std::filesystem;

namespace {

enum class CloseBy { DeleteWindowMessage, Sigterm };

using Clock = std::chrono::steady_clock;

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

std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EngineProcess {
public:
    fs::path dir;
    pid_t pid = -1;
    int status = 0;
    bool exited = false;

    EngineProcess() {
        char tmpl[] = "/tmp/zinder-entry-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directories(dir / "resources");
        std::ofstream(dir / "resources" / "init.lua") << "function game_init() end\n";
    }
    ~EngineProcess() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    bool launch(const char* exe) {
        // Everything the child needs is prepared before fork().
        const std::string cwd = dir.string();
        const std::string err = (dir / "stderr.txt").string();
        pid = fork();
        if (pid == 0) {
            int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd < 0 || dup2(fd, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
            execl(exe, exe, static_cast<char*>(nullptr));
            _exit(127);
        }
        return pid > 0;
    }

    // True once the process has ended (status then holds its wait status).
    bool poll() {
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
        return exited;
    }

    bool wait_exit(std::chrono::seconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (!poll() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return exited;
    }

    std::string stderr_text() const { return slurp(dir / "stderr.txt"); }
};

void run_until_closed(CloseBy how) {
    const char* exe = getenv("ZINDER_EXE");
    ASSERT_TRUE(exe && *exe) << "ZINDER_EXE names the executable under test";
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr) << "needs an X server (run under xvfb-run)";
    XSetErrorHandler(&ignore_x_errors);  // windows may vanish while we look at them

    EngineProcess engine;
    ASSERT_TRUE(engine.launch(exe));

    // Wait for the window, then for the frames it presents: the engine's clear
    // colour (240, 240, 225) in the window proves frames are being swapped in.
    Window w = 0;
    long pixel = -1;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && !engine.poll()) {
        if (!w) w = find_window_of(d, engine.pid);
        if (w) pixel = centre_pixel(d, w);
        if (pixel == 0xf0f0e1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(engine.exited) << "the engine ended before it was closed:\n" << engine.stderr_text();
    ASSERT_NE(w, 0u) << "no window appeared:\n" << engine.stderr_text();
    EXPECT_EQ(window_title(d, w), "ZQL");
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
    EXPECT_EQ(a.width, 1280);
    EXPECT_EQ(a.height, 720);
    ASSERT_EQ(pixel, 0xf0f0e1) << "the window never showed a presented frame";
    // Still running a while later: the frame loop does not end by itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_FALSE(engine.poll()) << engine.stderr_text();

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
    EXPECT_EQ(WEXITSTATUS(engine.status), 0) << engine.stderr_text();
    const std::string log = engine.stderr_text();
    EXPECT_NE(log.find("INFO: renderer_init\n"), std::string::npos) << log;
    EXPECT_NE(log.find("INFO: glew initialized\n"), std::string::npos) << log;
}

}  // namespace

TEST(Entry, ClosingTheWindowEndsTheProcessWithStatusZero) {
    run_until_closed(CloseBy::DeleteWindowMessage);
}

TEST(Entry, SigtermEndsTheProcessWithStatusZero) { run_until_closed(CloseBy::Sigterm); }
