// The engine spine: tasks and thread events, the clock, the singleton's
// pools, the default game logic's frame timing, and the fatal exit.
#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "core/fail.h"
#include "core/gamelogic.h"
#include "core/renderer.h"
#include "core/seam.h"
#include "core/utils.h"
#include "core/zinder.h"

namespace {

struct CountingTask : Task {
    int inits = 0;
    int steps = 0;
    int steps_before_stop = 3;
    void initializer() override { ++inits; }
    bool step() override { return ++steps < steps_before_stop; }
};

TEST(Task, InitializeRunsInitializerOnceAndRunLoopsUntilStepFails) {
    CountingTask t;
    t.initialize();
    t.initialize();
    EXPECT_EQ(t.inits, 1);
    t.run();
    EXPECT_EQ(t.inits, 1);
    EXPECT_EQ(t.steps, 3);
    EXPECT_TRUE(t.stopped.has_fired());
}

TEST(Task, StartRunsOnAnotherThreadUntilStopRequested) {
    struct Spinner : Task {
        std::atomic<int> steps{0};
        void initializer() override {}
        bool step() override {
            ++steps;
            SDL_Delay(1);
            return true;
        }
    } t;
    t.start();
    t.await_initialization();
    while (t.steps < 3) SDL_Delay(1);
    t.request_stop();
    t.await_stop();
    EXPECT_TRUE(t.stopped.has_fired());
}

TEST(ThreadEvent, WaitReturnsAfterNotifyAndBlocksAfterReset) {
    ThreadEvent e;
    e.notify();
    e.wait();  // returns at once
    EXPECT_TRUE(e.has_fired());
    e.reset();
    EXPECT_FALSE(e.has_fired());

    // A waiter that started before a notify-then-reset is still released.
    std::atomic<bool> released{false};
    struct Arg {
        ThreadEvent* e;
        std::atomic<bool>* released;
    } arg{&e, &released};
    SDL_Thread* th = SDL_CreateThread(
        [](void* p) -> int {
            Arg* a = static_cast<Arg*>(p);
            a->e->wait();
            *a->released = true;
            return 0;
        },
        "waiter", &arg);
    SDL_Delay(50);
    EXPECT_FALSE(released);
    e.notify();
    e.reset();
    SDL_WaitThread(th, nullptr);
    EXPECT_TRUE(released);
}

TEST(Clock, UpdateScalesAndCountsWholeMilliseconds) {
    Clock c{0, 0.5f};
    EXPECT_FLOAT_EQ(c.update(0.016f), 0.008f);
    EXPECT_EQ(c.time(), 8);
    EXPECT_FLOAT_EQ(Clock::cycles_to_seconds(1500), 1.5f);
    EXPECT_EQ(Clock::seconds_to_cycles(0.0016f), 2);
}

// One clock per world: the pool's first slab of 20 is no limit on worlds.
TEST(Zinder, ClockPoolGrowsPastItsFirstTwentyClocks) {
    Zinder z;
    std::vector<Clock*> clocks;
    for (int i = 0; i < 45; ++i) {
        Clock* c = z.clock_make();
        EXPECT_EQ(c->cycles, 0);
        EXPECT_EQ(c->time_scale, 1.0f);
        c->cycles = i;
        clocks.push_back(c);
    }
    for (int i = 0; i < 45; ++i) EXPECT_EQ(clocks[size_t(i)]->cycles, i) << "clocks never move";
    for (Clock* c : clocks) z.clock_free(c);
    EXPECT_EQ(z.clock_pool->in_use, 0);
    EXPECT_EQ(z.clock_pool->peak, 45);
}

TEST(FailExit, WritesTheFormattedMessageToStandardError) {
    EXPECT_EXIT(fail_exit("bad thing %d in %s", 42, "file.dat"), ::testing::ExitedWithCode(1),
                "^bad thing 42 in file.dat\n$");
}

// A renderer with a scripted clock that records the frames it sees.
struct ScriptedRenderer : Renderer {
    std::vector<long> times;
    size_t next_time = 0;
    int frames_begun = 0;
    ScriptedRenderer() : Renderer(nullptr, 1, 4096) {}
    long time_millis() override { return next_time < times.size() ? times[next_time++] : 0; }
    void sleep_millis(long) override {}
    void show_mouse(bool) override {}
    void enqueue(CommandFn fn, void* arg) override { fn(arg); }
    void renderer_begin_frame() override {
        ++frames_begun;
        Renderer::renderer_begin_frame();
    }
};

// Hooks that record the updates and ask to quit after a number of them.
struct RecordingHooks : GameHooks {
    std::vector<long> updates;
    int quit_after = 1 << 30;
    void update_game(long ms) override { updates.push_back(ms); }
    bool quit_requested() override { return int(updates.size()) >= quit_after; }
};

TEST(DefaultGameLogic, ClampsElapsedTimeAndStopsOnQuit) {
    Zinder engine;
    ScriptedRenderer renderer;
    renderer.initialize();
    engine.renderer = &renderer;
    // Readings: initializer 1000, then frames at +0, +37, +150, +5000, +100, +1.
    renderer.times = {1000, 1000, 1037, 1187, 6187, 6287, 6288, 6288};
    RecordingHooks hooks;
    hooks.quit_after = 6;
    seam_install<GameHooks>(&hooks);

    struct Logic : DefaultGameLogic {
        using DefaultGameLogic::DefaultGameLogic;
    } logic(&engine);
    EXPECT_FLOAT_EQ(logic.last_time, 16.666666f);
    logic.run();
    seam_install<GameHooks>(nullptr);

    EXPECT_EQ(hooks.updates, (std::vector<long>{1, 37, 100, 100, 100, 1}));
    // One start-up frame plus one per update; the quit test comes before begin_frame.
    EXPECT_EQ(renderer.frames_begun, 7);
    EXPECT_EQ(renderer.current_arena, nullptr);
}

// A run of a set length (the executable's --frames) ends after that many
// updates the way a quit ends it; a limit of 0 leaves the start-up frame
// only.
TEST(DefaultGameLogic, StopsAfterItsFrameLimit) {
    struct Logic : DefaultGameLogic {
        using DefaultGameLogic::DefaultGameLogic;
    };
    for (long limit : {0L, 1L, 5L}) {
        Zinder engine;
        ScriptedRenderer renderer;
        renderer.initialize();
        engine.renderer = &renderer;
        RecordingHooks hooks;  // never asks to quit
        seam_install<GameHooks>(&hooks);
        Logic logic(&engine);
        logic.frame_limit = limit;
        logic.run();
        seam_install<GameHooks>(nullptr);
        EXPECT_EQ(long(hooks.updates.size()), limit);
        EXPECT_EQ(renderer.frames_begun, limit + 1);
        EXPECT_EQ(renderer.current_arena, nullptr) << "every frame begun was ended";
    }
}

// The game's folder first, then the engine scripts it carries, then the
// engine's own folder when the start-up found one.
TEST(DefaultGameLogic, StartUpBuildsTheGameWithTheScriptSearchPath) {
    struct PathHooks : GameHooks {
        std::vector<std::string> paths;
        void create_game(const char* package_path) override { paths.push_back(package_path); }
    } hooks;
    seam_install<GameHooks>(&hooks);
    struct Logic : DefaultGameLogic {
        using DefaultGameLogic::DefaultGameLogic;
    };
    for (const char* dir : {static_cast<const char*>(nullptr), "/opt/zinder/engine_resources"}) {
        Zinder engine;
        ScriptedRenderer renderer;
        renderer.initialize();
        engine.renderer = &renderer;
        set_engine_resource_dir(dir);
        Logic logic(&engine);
        logic.initialize();
    }
    set_engine_resource_dir(nullptr);
    seam_install<GameHooks>(nullptr);
    EXPECT_EQ(hooks.paths,
              (std::vector<std::string>{
                  "resources/?.lua;zinder/engine_resources/?.lua",
                  "resources/?.lua;zinder/engine_resources/?.lua;/opt/zinder/engine_resources/?.lua"}));
}

// Until something is installed a seam is its interface's own default, and
// installing null brings that default back.
TEST(Seam, DefaultUntilInstalledAndAfterNull) {
    GameHooks& standard = seam<GameHooks>();
    EXPECT_FALSE(standard.quit_requested());
    struct Quitting : GameHooks {
        bool quit_requested() override { return true; }
    } quitting;
    seam_install<GameHooks>(&quitting);
    EXPECT_EQ(&seam<GameHooks>(), &quitting);
    EXPECT_TRUE(seam<GameHooks>().quit_requested());
    seam_install<GameHooks>(nullptr);
    EXPECT_EQ(&seam<GameHooks>(), &standard);
}

TEST(DefaultGameLogic, ClampBoundsPassUnchanged) {
    const float cases[][2] = {{0, 1}, {0.5f, 1}, {1, 1}, {37, 37}, {100, 100}, {100.5f, 100}, {-3, 1}};
    for (auto& c : cases) EXPECT_EQ(DefaultGameLogic::clamp_elapsed(c[0]), c[1]) << c[0];
}

}  // namespace
