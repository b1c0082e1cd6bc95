// The real executable (ZINDER_EXE) run in scratch folders made from the
// fixtures in tests/fixtures/<name>: each fixture's resources/init.lua
// prints what it observes and ends the process with os.exit. Needs an X
// server (xvfb-run); skipped without one.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// Reads the file through its stream buffer; a file that cannot be opened, as before the child
// creates it, gives an empty string.
std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One run of the engine in a folder holding the fixture's resources and
// the engine's resource folder.
class FixtureRun {
public:
    // The scratch folder, made by the constructor and removed with its contents by the destructor.
    fs::path dir;
    pid_t pid = -1;
    int status = 0;
    bool exited = false;

    // Links the fixture's resources and the engine's engine_resources into the folder, so
    // resources/?.lua and zinder/engine_resources/?.lua resolve there; remove_all later deletes
    // the links, not the source files.
    explicit FixtureRun(const std::string& fixture) {
        const char* source = getenv("ZINDER_SOURCE_DIR");
        fs::path root = source ? fs::path(source) : fs::current_path();
        char tmpl[] = "/tmp/zinder-fixture-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directory_symlink(root / "tests" / "fixtures" / fixture / "resources", dir / "resources");
        fs::create_directories(dir / "zinder");
        fs::create_directory_symlink(root / "zinder" / "engine_resources", dir / "zinder" / "engine_resources");
    }
    // Kills and reaps a child that was never reaped, so none outlives the test or stays a zombie;
    // the error code keeps remove_all from throwing.
    ~FixtureRun() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The paths are built before fork, so the child only opens, redirects, changes directory, sets
    // variables and execs.
    void launch() {
        const char* exe = getenv("ZINDER_EXE");
        ASSERT_TRUE(exe && *exe) << "ZINDER_EXE names the executable under test";
        const std::string cwd = dir.string();
        const std::string out = (dir / "stdout.txt").string();
        const std::string err = (dir / "stderr.txt").string();
        pid = fork();
        if (pid == 0) {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            // Exit 126 marks a failed redirection or chdir and 127 a failed exec; both fail the
            // tests' checks for 0 or 1.
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
            // Set after fork, so only the child's environment changes.
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ZINDER_NO_MESSAGE_BOX", "1", 1);
            execl(exe, exe, static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
    }
    bool poll() {
        // WNOHANG makes waitpid return 0 while the child runs; once exited is true, waitpid is not
        // called on that pid again.
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
        return exited;
    }
    bool wait_exit(std::chrono::seconds timeout) {
        // Checks every 10 ms; poll runs before the deadline test in each pass, so one last check
        // comes after the deadline.
        const auto deadline = Clock::now() + timeout;
        while (!poll() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return exited;
    }
    // -1 when a signal ended the child, such as the destructor's SIGKILL.
    int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    std::string out() const { return slurp(dir / "stdout.txt"); }
    std::string err() const { return slurp(dir / "stderr.txt"); }
};

bool have_display() {
    const char* d = getenv("DISPLAY");
    return d && *d;
}

// Runs a fixture to its end; returns false (with a failure) if it hangs.
void run_to_end(FixtureRun& run) {
    // On a hang the failure shows stderr so far; the destructor then kills the child.
    run.launch();
    ASSERT_TRUE(run.wait_exit(std::chrono::seconds(60))) << "still running:\n" << run.err();
}

// A macro because GTEST_SKIP returns from the test body it is written in.
#define REQUIRE_DISPLAY() \
    if (!have_display()) GTEST_SKIP() << "needs an X server (run under xvfb-run)"

TEST(EngineRuns, StartUp) {
    REQUIRE_DISPLAY();
    FixtureRun run("startup");
    run_to_end(run);
    EXPECT_EQ(run.exit_code(), 0) << run.err();
    EXPECT_EQ(run.out(),
              "load\tGame\tWorld\tGOHandle\tCamera\n"
              "path\tresources/?.lua;zinder/engine_resources/?.lua\n"
              "init\thelper\ttrue\ttrue\n"
              "viewport\t0\t0\t1280\t720\n"
              "gravity\t0\t-3200\n");
}

TEST(EngineRuns, WorldSteppingCutsEveryFrameIntoStepsOfAtMostFiveMilliseconds) {
    REQUIRE_DISPLAY();
    FixtureRun run("stepping");
    run_to_end(run);
    ASSERT_EQ(run.exit_code(), 0) << run.err();
    std::istringstream lines(run.out());
    std::string line;
    int frames = 0;
    // All steps but the last are 5 ms; the last is 1 to 5 ms.
    const std::regex pattern("frame (5,)*[1-5]");
    // "frame 5,5,3" and "frame 4" match; "frame 5,6", "frame 3,5" and "frame 0" do not: only the
    // last step may be under 5.
    while (std::getline(lines, line)) {
        ++frames;
        EXPECT_TRUE(std::regex_match(line, pattern)) << line;
    }
    EXPECT_EQ(frames, 10) << run.out();
}

TEST(EngineRuns, ComponentsInitNewestFirstAndUpdateInPriorityOrder) {
    REQUIRE_DISPLAY();
    FixtureRun run("components");
    run_to_end(run);
    EXPECT_EQ(run.exit_code(), 0) << run.err();
    EXPECT_EQ(run.out(),
              "init C; init B; init A; update C; update B; update A; update camera\n");
}

TEST(EngineRuns, MessagesAreDeliveredInRoundsAndAcrossFrames) {
    REQUIRE_DISPLAY();
    FixtureRun run("messages");
    run_to_end(run);
    EXPECT_EQ(run.exit_code(), 0) << run.err();
    // m[1] and m[2] capture the steps of the late message and of the reply.
    std::smatch m;
    const std::string out = run.out();
    ASSERT_TRUE(std::regex_match(out, m,
                                 std::regex("ones 2 xy source true threes nil; "
                                            "twos late step (\\d+); twos reply step (\\d+)\n")))
        << out;
    EXPECT_EQ(m[1], m[2]) << "the reply is served in the same update step";
}

TEST(EngineRuns, Coroutines) {
    REQUIRE_DISPLAY();
    FixtureRun run("coroutines");
    run_to_end(run);
    EXPECT_EQ(run.exit_code(), 0) << run.err();
    EXPECT_EQ(run.out(),
              "short first; short second; pre nil nil; scripted left 1\n"
              "skip 0,0,1,4,7\n");
}

TEST(EngineRuns, FatalStartUpAndScriptErrorsStopWithTheirMessages) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* fixture;
        const char* message;
    };
    // Each message is a regex searched for in stderr after the start-up lines; ^ ties it to the
    // first line that follows them.
    const Case cases[] = {
        {"load_error", "^script loading failed: resources/init.lua:3: .*near <eof>\n"},
        {"no_game_init", "^`game_init' was not defined after loading resources/init.lua\n"},
        {"thread_error",
         "^lua thread failed: resources/init.lua:2: the coroutine exploded\nstack traceback:\n"
         "(.*\n)*\tresources/init.lua:2: in function 'explode'\n"
         "\tresources/init.lua:7: in function <resources/init.lua:4>"},
        {"init_error",
         "^resources/init.lua:2: attempt to index field 'missing' \\(a nil value\\)\nstack traceback:\n"
         "\tresources/init.lua:2: in (upvalue|function) 'configure'\n"
         "\tresources/init.lua:4: in function <resources/init.lua:3>"},
    };
    // A FixtureRun per case, inside the loop, so each child is reaped and its folder removed
    // before the next starts; SCOPED_TRACE names the fixture.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        FixtureRun run(c.fixture);
        run_to_end(run);
        EXPECT_EQ(run.exit_code(), 1);
        std::string err = run.err();
        // The renderer's own start-up lines come first.
        std::string::size_type after = err.rfind("INFO: ");
        // Moves past the line of the last "INFO: ": for "INFO: a\nINFO: b\nscript…" after lands on
        // the 's'; with no INFO line the search starts at 0, and an INFO line lacking a newline
        // gives npos + 1, which is also 0.
        after = after == std::string::npos ? 0 : err.find('\n', after) + 1;
        EXPECT_TRUE(std::regex_search(err.substr(after), std::regex(c.message))) << err;
    }
}

// ---- the key road ------------------------------------------------------------

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Looks only at the root's direct children and returns the first whose _NET_WM_PID equals pid; 0
// if none does or XQueryTree fails.
Window find_window_of(Display* d, pid_t pid) {
    Atom net_wm_pid = XInternAtom(d, "_NET_WM_PID", False);
    Window root_return, parent_return;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_return, &parent_return, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char* data = nullptr;
        // One 32-bit CARDINAL item; Xlib returns format-32 data as an array of long, hence the
        // read through unsigned long.
        if (XGetWindowProperty(d, children[i], net_wm_pid, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                               &after, &data) == Success &&
            data && items == 1 && format == 32 &&
            static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid)
            found = children[i];
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

// The key code comes from the keysym through the server's keymap; state stays 0 from the zeroed
// event, so no modifier is held.
void send_key(Display* d, Window w, int type, KeySym sym, Time time) {
    XEvent e{};
    e.xkey.type = type;
    e.xkey.display = d;
    e.xkey.window = w;
    e.xkey.root = DefaultRootWindow(d);
    e.xkey.subwindow = None;
    e.xkey.time = time;
    e.xkey.x = e.xkey.y = e.xkey.x_root = e.xkey.y_root = 10;
    e.xkey.same_screen = True;
    e.xkey.keycode = XKeysymToKeycode(d, sym);
    XSendEvent(d, w, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
}

void send_motion(Display* d, Window w, int x, int y) {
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

// A press and a release sent together reach the bound script function in
// the update of the frame whose event pump saw them, press first, both in
// that one update; a mouse motion reaches the pointer binding with y up.
TEST(EngineRuns, KeyAndPointerEventsReachTheirScriptFunctions) {
    REQUIRE_DISPLAY();
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    // Xlib's default handler ends the process on an X error, as when a window listed by XQueryTree
    // is gone before its property is read.
    XSetErrorHandler(&ignore_x_errors);
    FixtureRun run("keys");
    run.launch();

    Window w = 0;
    // Waits for both the window and the fixture's READY line, giving up when the child ends or 60
    // s pass; the window is searched for only until found.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline && !run.poll()) {
        if (!w) w = find_window_of(d, run.pid);
        if (w && run.out().find("READY\n") != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(run.exited) << run.out() << run.err();
    ASSERT_NE(w, 0u) << "no window appeared";

    send_key(d, w, KeyPress, XK_a, 1000);
    send_key(d, w, KeyRelease, XK_a, 1001);
    // XSendEvent only buffers the events; XFlush sends them to the server.
    XFlush(d);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    send_motion(d, w, 100, 200);
    XFlush(d);
    XCloseDisplay(d);

    ASSERT_TRUE(run.wait_exit(std::chrono::seconds(30))) << run.out() << run.err();
    EXPECT_EQ(run.exit_code(), 0) << run.out() << run.err();
    std::smatch m;
    const std::string out = run.out();
    // The motion at y 200 shows as 520 = 720 - 200, y counted up from the bottom.
    ASSERT_TRUE(std::regex_match(out, m,
                                 std::regex("READY\nkey a 1 frame (\\d+)\nkey a 0 frame (\\d+)\n"
                                            "mouse 100 520 frame (\\d+)\n")))
        << out;
    EXPECT_EQ(m[1], m[2]) << "press and release arrive in the same update";
}

}  // namespace
