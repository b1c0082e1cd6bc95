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

#include "tools/window_grab.h"
#include "support/fixture_run.h"
#include "support/x_display.h"

namespace {

// The same start-up whether the engine runs in the game folder or is given
// the folder from somewhere else. The game folder holds only its
// resources: the engine finds its own resource folder (here, the source
// tree's) and adds it to the script search path.
TEST(EngineRuns, StartUp) {
    REQUIRE_DISPLAY();
    const std::string engine_dir = (source_root() / "zinder" / "engine_resources").string();
    for (const fs::path& elsewhere : {fs::path(), fs::temp_directory_path()}) {
        FixtureRun run("startup");
        run_to_end(run, elsewhere);
        EXPECT_EQ(run.exit_code(), 0) << run.err();
        EXPECT_EQ(run.out(),
                  "load\tGame\tWorld\tGO\tCamera\n"
                  "path\tresources/?.lua;zinder/engine_resources/?.lua;" +
                      engine_dir +
                      "/?.lua\n"
                      "init\thelper\ttrue\ttrue\n"
                      "viewport\t0\t0\t1280\t720\n"
                      "gravity\t0\t-3200\n")
            << "run from " << (elsewhere.empty() ? "the game folder" : elsewhere.string());
    }
}

// --frames N: the game runs N frames after its start-up frame and the
// process ends as after a quit, with status 0 and nothing but the
// renderer's start-up lines on standard error.
TEST(EngineRuns, FramesOptionRunsThatManyFramesAndQuits) {
    REQUIRE_DISPLAY();
    struct Case {
        const char* frames;
        std::string out;
    };
    const Case cases[] = {
        {"0", "init\n"},
        {"3", "init\nframe 1\nframe 2\nframe 3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        FixtureRun run("frames");
        run.options = {"--frames", c.frames};
        run_to_end(run, fs::temp_directory_path());
        EXPECT_EQ(run.exit_code(), 0) << run.err();
        EXPECT_EQ(run.out(), c.out);
        EXPECT_EQ(complaints(run.err()), "");
    }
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
    EXPECT_EQ(run.out(), "init C; init B; init A; update C; update B; update A; update camera\n");
}

TEST(EngineRuns, MessagesAreDeliveredInRoundsAndAcrossFrames) {
    REQUIRE_DISPLAY();
    FixtureRun run("messages");
    run_to_end(run);
    EXPECT_EQ(run.exit_code(), 0) << run.err();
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        FixtureRun run(c.fixture);
        run_to_end(run);
        EXPECT_EQ(run.exit_code(), 1);
        std::string err = run.err();
        // The renderer's own start-up lines come first.
        std::string::size_type after = err.rfind("INFO: ");
        after = after == std::string::npos ? 0 : err.find('\n', after) + 1;
        EXPECT_TRUE(std::regex_search(err.substr(after), std::regex(c.message))) << err;
    }
}

// ---- the key road ------------------------------------------------------------



// A press and a release sent together reach the bound script function in
// the update of the frame whose event pump saw them, press first, both in
// that one update; a mouse motion reaches the pointer binding with y up.
// The motion is sent once the fixture has printed the release, so it comes
// after the keys however slowly the machine runs.
TEST(EngineRuns, KeyAndPointerEventsReachTheirScriptFunctions) {
    REQUIRE_DISPLAY();
    Display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(&ignore_x_errors);
    FixtureRun run("keys");
    run.launch();

    Window w = wait_for_ready_window(d, run);
    ASSERT_FALSE(run.exited) << run.out() << run.err();
    ASSERT_NE(w, 0u) << "no window appeared";

    send_key(d, w, KeyPress, XK_a, 1000);
    send_key(d, w, KeyRelease, XK_a, 1001);
    XFlush(d);
    ASSERT_TRUE(run.wait_for_output("key a 0 frame", std::chrono::seconds(60))) << run.out() << run.err();
    send_motion(d, w, 100, 200);
    XFlush(d);
    XCloseDisplay(d);

    ASSERT_TRUE(run.wait_exit(std::chrono::seconds(30))) << run.out() << run.err();
    EXPECT_EQ(run.exit_code(), 0) << run.out() << run.err();
    std::smatch m;
    const std::string out = run.out();
    ASSERT_TRUE(std::regex_match(out, m,
                                 std::regex("READY\nkey a 1 frame (\\d+)\nkey a 0 frame (\\d+)\n"
                                            "mouse 100 520 frame (\\d+)\n")))
        << out;
    EXPECT_EQ(m[1], m[2]) << "press and release arrive in the same update";
}

// Sizes an ordinary game reaches, each of which used to end the game with a
// message naming an internal pool: a frame of 50,000 sprites, 20,000
// messages carried to the next frame, 45 pictures, 30 worlds. The arenas
// and pools grow and the game goes on.
TEST(EngineRuns, AnOrdinaryGameOutgrowsEveryFirstArenaBlockAndPool) {
    REQUIRE_DISPLAY();
    FixtureRun run("limits");
    run_to_end(run);
    EXPECT_EQ(run.exit_code(), 0) << run.err();
    EXPECT_EQ(run.out(), "pictures 45 worlds 30 messages 20000 frames 6\n") << run.err();
}

// A flood of pointer moves between two frames (a game busy loading while the
// mouse moves) neither ends the game nor costs it a script call per move:
// the binding sees the last position, in far fewer calls than moves.
TEST(EngineRuns, AFloodOfPointerMovesMergesAndTheBindingSeesTheLastPosition) {
    REQUIRE_DISPLAY();
    Display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(&ignore_x_errors);
    FixtureRun run("pointer_flood");
    run.launch();

    Window w = wait_for_ready_window(d, run);
    ASSERT_FALSE(run.exited) << run.out() << run.err();
    ASSERT_NE(w, 0u) << "no window appeared";
    for (int i = 0; i < 5000; ++i) send_motion(d, w, i % 600, 100 + i % 300);
    send_motion(d, w, 777, 333);
    XFlush(d);
    XCloseDisplay(d);

    ASSERT_TRUE(run.wait_exit(std::chrono::seconds(60))) << run.out() << run.err();
    EXPECT_EQ(run.exit_code(), 0) << run.out() << run.err();
    std::smatch m;
    const std::string out = run.out();
    ASSERT_TRUE(std::regex_match(out, m, std::regex("READY\nmouse 777 387 calls (\\d+)\n"))) << out;
    std::printf("5,001 pointer moves sent, %s binding calls\n", m[1].str().c_str());
    EXPECT_LT(std::stoi(m[1]), 1000) << "moves beyond a pump's allowance merge";
}

// ---- settings and the keys that used to be silent ------------------------------


// Keys that never fired before, a punctuation key, a letter bound by its
// capital, the wheel and typed text reach their bindings in the real
// executable; each binding polls its key as it runs. A press is sent, its
// line awaited, then the release, so the polling sees each state.
TEST(EngineRuns, NamedKeysTheWheelAndTypedTextReachTheirBindings) {
    REQUIRE_DISPLAY();
    Display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(&ignore_x_errors);
    FixtureRun run("more_keys");
    run.launch();
    Window w = wait_for_ready_window(d, run);
    ASSERT_FALSE(run.exited) << run.out() << run.err();
    ASSERT_NE(w, 0u) << "no window appeared";

    struct Key {
        KeySym sym;
        const char* name;
    };
    const Key keys[] = {{XK_Escape, "K_ESCAPE"}, {XK_Shift_L, "K_SHIFT"}, {XK_Control_R, "K_CTRL"},
                        {XK_Delete, "K_DEL"},    {XK_Home, "K_HOME"},     {XK_Prior, "K_PGUP"},
                        {XK_F1, "K_F1"},         {XK_F12, "K_F12"},       {XK_minus, "-"},
                        {XK_a, "A"}};
    Time t = 1000;
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        send_key(d, w, KeyPress, k.sym, t++);
        XFlush(d);
        ASSERT_TRUE(run.wait_for_output(std::string(k.name) + " 1 down true value 1\n", std::chrono::seconds(30)))
            << run.out() << run.err();
        send_key(d, w, KeyRelease, k.sym, t++);
        XFlush(d);
        ASSERT_TRUE(run.wait_for_output(std::string(k.name) + " 0 down false value 0\n", std::chrono::seconds(30)))
            << run.out() << run.err();
    }
    // X reports the wheel as buttons 4 (away from the player) and 5.
    send_button(d, w, ButtonPress, 4);
    send_button(d, w, ButtonRelease, 4);
    XFlush(d);
    ASSERT_TRUE(run.wait_for_output("K_MWHEELUP 1 down true value 1\n", std::chrono::seconds(30))) << run.out();
    send_button(d, w, ButtonPress, 5);
    send_button(d, w, ButtonRelease, 5);
    XFlush(d);
    ASSERT_TRUE(run.wait_for_output("K_MWHEELDOWN 1 down true value 1\n", std::chrono::seconds(30))) << run.out();
    send_key(d, w, KeyPress, XK_q, t++);
    send_key(d, w, KeyRelease, XK_q, t++);
    XFlush(d);
    XCloseDisplay(d);
    ASSERT_TRUE(run.wait_exit(std::chrono::seconds(30))) << run.out() << run.err();
    EXPECT_EQ(run.exit_code(), 0) << run.out() << run.err();
    // Text comes from the keys that type something, as typed.
    const std::string out = run.out();
    EXPECT_NE(out.find("text -\n"), std::string::npos) << out;
    EXPECT_NE(out.find("text a\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("text \x1b"), std::string::npos) << "Escape types nothing";
    EXPECT_EQ(complaints(run.err()), "");
}

// A game's conf.lua: its window has the title and size asked for, bad
// values are warned about with the file and key, the camera covers the
// window, and set_window's new size comes back through the resize binding
// with the camera following.
TEST(EngineRuns, ConfLuaShapesTheWindowAndSetWindowResizesIt) {
    REQUIRE_DISPLAY();
    Display* d = open_test_display();
    ASSERT_NE(d, nullptr);
    XSetErrorHandler(&ignore_x_errors);
    FixtureRun run("window_settings");
    run.launch();
    Window w = wait_for_ready_window(d, run);
    ASSERT_FALSE(run.exited) << run.out() << run.err();
    ASSERT_NE(w, 0u) << "no window appeared";
    XWindowAttributes a;
    ASSERT_TRUE(XGetWindowAttributes(d, w, &a));
    EXPECT_EQ(a.width, 640);
    EXPECT_EQ(a.height, 400);
    char* title = nullptr;
    ASSERT_TRUE(XFetchName(d, w, &title));
    EXPECT_STREQ(title, "Settings fixture");
    XFree(title);

    send_key(d, w, KeyPress, XK_space, 1000);
    send_key(d, w, KeyRelease, XK_space, 1001);
    XFlush(d);
    XCloseDisplay(d);
    ASSERT_TRUE(run.wait_exit(std::chrono::seconds(60))) << run.out() << run.err();
    EXPECT_EQ(run.exit_code(), 0) << run.out() << run.err();
    EXPECT_EQ(run.out(),
              "window Settings fixture 640x400 fps_max 0 resizable true viewport 640 400\n"
              "READY\n"
              "resize 800 500 viewport 800 500\n");
    EXPECT_EQ(complaints(run.err()),
              "WARNING: resources/conf.lua: fps_max: expected a whole number from 0 to 1000, got \"fast\"; "
              "using the default 0\n"
              "WARNING: resources/conf.lua: colour: not a setting (misspelt?); ignored\n");
}

}  // namespace
