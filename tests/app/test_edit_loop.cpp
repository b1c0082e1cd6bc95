// The edit-run loop of a game maker, on the real executable: the error
// screen that a failure leaves in the window, --watch reloading scripts and
// pictures in the running process, and the game's tools (statistics,
// screenshots, the save folder, math.random's seed). Needs an X server.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/fixture_run.h"
// Xlib last: its macros (None, Status, Bool) would clash with C++ headers.
#include <X11/keysym.h>

#include "tools/window_grab.h"
#include "support/x_display.h"

namespace {

using namespace std::chrono_literals;

void write_file(const fs::path& path, const std::string& text) {
    // A link to the fixture's own file is replaced, never written through.
    fs::remove(path);
    std::ofstream(path) << text;
}

void press(Display* d, Window w, KeySym sym, unsigned state = 0) {
    send_key(d, w, KeyPress, sym, CurrentTime, state);
    send_key(d, w, KeyRelease, sym, CurrentTime, state);
    XFlush(d);
}

// The window of the run once it shows `text` on standard output.
Window window_after(Display* d, FixtureRun& run, const std::string& text) {
    if (!run.wait_for_output(text, 60s)) return 0;
    Window w = 0;
    const auto deadline = RunClock::now() + 60s;
    while (!w && RunClock::now() < deadline && !run.poll()) {
        w = find_window_of(d, run.pid);
        if (!w) std::this_thread::sleep_for(20ms);
    }
    return w && wait_until_viewable(d, w, run) ? w : 0;
}

// The error screen, shown: no ZINDER_NO_MESSAGE_BOX, and the screen's text
// echoed to standard output once drawn.
void show_error_screens(FixtureRun& run) {
    run.env = {{"ZINDER_NO_MESSAGE_BOX", ""}, {"ZINDER_ERROR_SCREEN_ECHO", "1"}};
}

// Every kind of failure that ends a game: the error screen shows its
// message and traceback with the keys to press, standard error has the
// same text, and Escape ends the process with status 1.
TEST(ErrorScreen, ShowsEachKindOfFatalErrorUntilEscapeEndsWithStatus1) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* fixture;
        const char* shown;  // a regular expression over the screen's text
    };
    const Case cases[] = {
        {"load_error", "script loading failed: resources/init.lua:3: .*near <eof>\n"},
        {"init_error",
         "resources/init.lua:2: attempt to index field 'missing' \\(a nil value\\)\nstack traceback:\n"
         "(.*\n)*    resources/init.lua:4: in function <resources/init.lua:3>\n"},
        {"thread_error",
         "lua thread failed: resources/init.lua:2: the coroutine exploded\nstack traceback:\n"
         "(.*\n)*    resources/init.lua:2: in function 'explode'\n"},
        {"engine_fatal", "glCompileShader: .*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        Display* d = open_test_display();
        ASSERT_NE(d, nullptr);
        XSetErrorHandler(&ignore_x_errors);
        FixtureRun run(c.fixture);
        if (std::string(c.fixture) == "engine_fatal") {
            fs::create_directories(run.dir / "zinder" / "engine_resources");
            write_file(run.dir / "zinder" / "engine_resources" / "vertcolor.frag", "void main() { broken }\n");
        }
        show_error_screens(run);
        run.launch();
        Window w = window_after(d, run, "ERROR SCREEN\n");
        ASSERT_NE(w, 0u) << run.out() << run.err();
        const std::string out = run.out();
        EXPECT_TRUE(std::regex_search(out, std::regex("^ERROR SCREEN\nThe game stopped with an error.\n")))
            << out;
        EXPECT_TRUE(std::regex_search(out, std::regex(c.shown))) << out;
        EXPECT_TRUE(std::regex_search(out, std::regex("\nEscape: quit +Ctrl\\+C: copy this text +R: restart")))
            << out;
        press(d, w, XK_Escape);
        XCloseDisplay(d);
        ASSERT_TRUE(run.wait_exit(60s)) << "Escape did not end it";
        EXPECT_EQ(run.exit_code(), 1);
        // Standard error has the same text, its tabs as they were.
        const std::string err = std::regex_replace(run.err(), std::regex("\t"), "    ");
        EXPECT_TRUE(std::regex_search(err, std::regex(c.shown))) << err;
    }
}

// Ctrl+C puts the message on the clipboard; R runs the game afresh, which
// fails again the same way; closing the window ends it with status 1.
TEST(ErrorScreen, CopiesTheMessageRestartsAndClosesWithStatus1) {
    REQUIRE_DISPLAY();
    Display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(&ignore_x_errors);
    FixtureRun run("thread_error");
    show_error_screens(run);
    run.launch();
    Window w = window_after(d, run, "ERROR SCREEN\n");
    ASSERT_NE(w, 0u) << run.out() << run.err();
    press(d, w, XK_c, ControlMask);
    ASSERT_TRUE(run.wait_for_output("CLIPBOARD\nlua thread failed: resources/init.lua:2: the coroutine exploded\n"
                                    "stack traceback:\n",
                                    60s))
        << run.out();

    press(d, w, XK_r);
    // The same process runs the game again, which shows the screen again.
    const auto deadline = RunClock::now() + 60s;
    auto screens = [&] {
        const std::string out = run.out();
        size_t n = 0;
        for (size_t at = out.find("ERROR SCREEN\n"); at != std::string::npos; at = out.find("ERROR SCREEN\n", at + 1))
            ++n;
        return n;
    };
    while (screens() < 2 && RunClock::now() < deadline && !run.poll()) std::this_thread::sleep_for(20ms);
    ASSERT_EQ(screens(), 2u) << run.out() << run.err();

    Window again = 0;
    while (!again && RunClock::now() < deadline) {
        again = find_window_of(d, run.pid);
        if (!again) std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(again, 0u);
    ASSERT_TRUE(wait_until_viewable(d, again, run));
    // The window manager's close button: WM_DELETE_WINDOW.
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = again;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, again, False, NoEventMask, &e);
    XFlush(d);
    XCloseDisplay(d);
    ASSERT_TRUE(run.wait_exit(60s)) << "closing the window did not end it";
    EXPECT_EQ(run.exit_code(), 1);
}

// ---- --watch ---------------------------------------------------------------------

// A scene with an atlas picture, a key binding, a coroutine and fifty game
// objects, which says `version <n>` when it starts.
std::string versioned_game(int n) {
    return "local fixture = require('fixture')\n"
           "function game_init()\n"
           "  game:set_keybinding('a', function() end)\n"
           "  for i = 1, 50 do\n"
           "    local go = world:create_go()\n"
           "    go:pos({i * 20, 300})\n"
           "    go:add_component('CTestDisplay', {w = 10, h = 10})\n"
           "  end\n"
           "  local sprite = world:create_go()\n"
           "  sprite:pos({640, 360})\n"
           "  sprite:add_component('CStaticSprite', {entry = game:atlas_entry('pic', 'pic')})\n"
           "  fixture.every_frame(function(frame)\n"
           "    if frame == 3 then fixture.say('version " +
           std::to_string(n) +
           "') end\n"
           "  end, 'post_render')\n"
           "end\n";
}

// pic.png: 200 x 200 of one colour.
void write_picture(const fs::path& path, unsigned char r, unsigned char g, unsigned char b) {
    std::vector<unsigned char> pixels(200 * 200 * 3);
    for (size_t i = 0; i < pixels.size(); i += 3) {
        pixels[i] = r;
        pixels[i + 1] = g;
        pixels[i + 2] = b;
    }
    ASSERT_NE(stbi_write_png(path.c_str(), 200, 200, 3, pixels.data(), 200 * 3), 0);
}

long rss_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A saved script restarts the game in the same process and window; a
// saved picture replaces its texture without a restart; a script with a
// syntax error shows the error screen, and the next save starts the game.
TEST(Watch, ReloadsScriptsInTheSameProcessAndPicturesInPlace) {
    REQUIRE_DISPLAY();
    Display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(&ignore_x_errors);
    FixtureRun run("reload");
    write_picture(run.dir / "pic.png", 255, 0, 0);
    write_file(run.dir / "resources" / "init.lua", versioned_game(1));
    show_error_screens(run);
    run.options = {"--watch"};
    run.launch();
    Window w = window_after(d, run, "version 1\n");
    ASSERT_NE(w, 0u) << run.out() << run.err();

    write_file(run.dir / "resources" / "init.lua", versioned_game(2));
    ASSERT_TRUE(run.wait_for_output("version 2\n", 60s)) << run.out() << run.err();
    EXPECT_EQ(count_of(run.err(), "INFO: renderer_init"), 1u) << "the process started once";
    EXPECT_EQ(find_window_of(d, run.pid), w) << "the same window";

    auto centre = [&](int out[3]) {
        WindowPicture picture;
        if (!grab_window(d, w, &picture)) return false;
        picture.at(640, 360, out);
        return true;
    };
    int c[3];
    ASSERT_TRUE(centre(c));
    EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{255, 0, 0}));
    write_picture(run.dir / "pic.png", 0, 0, 255);
    const auto deadline = RunClock::now() + 60s;
    while (RunClock::now() < deadline && centre(c) && c[2] != 255) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(std::vector<int>(c, c + 3), (std::vector<int>{0, 0, 255})) << run.err();
    EXPECT_NE(run.err().find("INFO: replaced the picture pic.png"), std::string::npos) << run.err();
    EXPECT_EQ(count_of(run.out(), "version 2\n"), 1u) << "no restart for a picture";

    write_file(run.dir / "resources" / "init.lua", "function game_init(\n");
    ASSERT_TRUE(run.wait_for_output("ERROR SCREEN\n", 60s)) << run.out() << run.err();
    EXPECT_NE(run.out().find("script loading failed: resources/init.lua:2:"), std::string::npos) << run.out();
    write_file(run.dir / "resources" / "init.lua", versioned_game(3));
    ASSERT_TRUE(run.wait_for_output("version 3\n", 60s)) << run.out() << run.err();
    XCloseDisplay(d);
    kill(run.pid, SIGTERM);
    run.wait_exit(60s);
}

// The engine's heap figure comes from the C library's malloc statistics,
// which AddressSanitizer's own allocator leaves at zero.
#ifdef __SANITIZE_ADDRESS__
const std::string kHeapCounted = "false";
#else
const std::string kHeapCounted = "true";
#endif

// Two hundred restarts: everything a game made goes with it, so the
// process's memory settles after the first few.
TEST(Watch, TwoHundredRestartsLeaveTheResidentMemoryFlat) {
    REQUIRE_DISPLAY();
    FixtureRun run("reload");
    write_picture(run.dir / "pic.png", 255, 0, 0);
    write_file(run.dir / "resources" / "init.lua", versioned_game(0));
    run.options = {"--watch"};
    run.launch();
    ASSERT_TRUE(run.wait_for_output("version 0\n", 60s)) << run.err();
    long early = 0;
    for (int n = 1; n <= 200; ++n) {
        write_file(run.dir / "resources" / "init.lua", versioned_game(n));
        ASSERT_TRUE(run.wait_for_output("version " + std::to_string(n) + "\n", 60s)) << run.err();
        if (n == 20) early = rss_kb(run.pid);
    }
    const long late = rss_kb(run.pid);
    printf("resident memory after 20 restarts: %ld kB, after 200: %ld kB\n", early, late);
    EXPECT_EQ(count_of(run.err(), "INFO: renderer_init"), 1u);
#ifndef __SANITIZE_ADDRESS__
    // (AddressSanitizer holds freed blocks back in its quarantine, so
    // resident memory there keeps growing whatever the engine gives back.)
    EXPECT_LT(late, early + early / 20) << "grew from " << early << " kB to " << late << " kB";
#endif
    kill(run.pid, SIGTERM);
    run.wait_exit(60s);
}

// ---- the game's tools ------------------------------------------------------------------

// game:stats() counts what the scene holds and drew; the overlay shows in a
// screenshot; a path that cannot be written is refused at the call; the
// save folder is made under XDG_DATA_HOME (else ~/.local/share) and named
// after the game folder; and math.random differs from run to run.
TEST(GameTools, StatsScreenshotsSaveFolderAndRandomSeed) {
    REQUIRE_DISPLAY();
    std::string first_random;
    for (const bool xdg : {true, false}) {
        SCOPED_TRACE(xdg ? "XDG_DATA_HOME" : "HOME");
        FixtureRun run("tools");
        const fs::path data = xdg ? run.dir / "data" : run.dir / "home" / ".local" / "share";
        if (xdg)
            run.env = {{"XDG_DATA_HOME", data.string()}};
        else
            run.env = {{"XDG_DATA_HOME", ""}, {"HOME", (run.dir / "home").string()}};
        run_to_end(run);
        ASSERT_EQ(run.exit_code(), 0) << run.out() << run.err();
        EXPECT_EQ(complaints(run.err()), "");
        const std::string out = run.out();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(out, m, std::regex("^random (\\d+)\n"))) << out;
        if (first_random.empty())
            first_random = m[1];
        else
            EXPECT_NE(m[1], first_random) << "math.random is seeded differently in each run";
        const fs::path save = data / "zinder" / run.dir.filename();
        EXPECT_TRUE(std::regex_search(
            out, std::regex("shown false\n"
                            "keys bodies components draw_calls fps frame_ms game_objects heap particles "
                            "render_ms script_memory script_ms sprites swap_ms update_ms\n"
                            "game_objects 11 components 11 bodies 0 particles 0\n"
                            "drawn true fps true memory true heap " + kHeapCounted + "\n"
                            "shown true\n"
                            "bad path: screenshot: cannot write no/such/folder/shot.png: No such file or "
                            "directory\n"
                            "no path: bad argument #2 to '\\?' \\(string expected, got no value\\)\n"
                            "save_dir " +
                            save.string() + "/\n$")))
            << out;
        EXPECT_EQ(slurp(save / "high_score.txt"), "1234\n");

        // The overlay's dark panel in the top-right corner, over the game's
        // background, and the green squares in the middle in both pictures.
        for (const char* name : {"plain.png", "shot.png"}) {
            int w = 0, h = 0, n = 0;
            unsigned char* pixels = stbi_load((run.dir / name).c_str(), &w, &h, &n, 3);
            ASSERT_NE(pixels, nullptr) << name;
            EXPECT_EQ(w, 1280);
            EXPECT_EQ(h, 720);
            const unsigned char* middle = pixels + (360 * 1280 + 640) * 3;
            EXPECT_EQ(std::vector<int>(middle, middle + 3), (std::vector<int>{0, 255, 0})) << name;
            const unsigned char* corner = pixels + (10 * 1280 + 1270) * 3;
            const bool dark = corner[0] < 100 && corner[1] < 100 && corner[2] < 100;
            EXPECT_EQ(dark, std::string(name) == "shot.png") << name;
            stbi_image_free(pixels);
        }
    }
}

}  // namespace
