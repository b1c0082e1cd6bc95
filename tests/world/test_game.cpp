// The game: start-up and its fatal messages, the command queue, key and
// pointer bindings (the road of a key press, rebinding, argument checks),
// protected calls into scripts, and the rest of the script surface.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "core/seam.h"
#include "platform/settings.h"
#include "world/game_loaders.h"
#include "world/input_bindings.h"
#include "test_parts.h"
#include "support/game_test.h"

namespace {

using GameStartTest = GameTest;

TEST_F(GameStartTest, StartUpSetsTheGlobalsAndCallsGameInit) {
    start(
        "at_load = tostring(game) .. tostring(world) .. tostring(stage) .. tostring(camera)\n"
        "function game_init() init_path = package.path end\n");
    EXPECT_THAT(global("at_load"), ::testing::MatchesRegex("Game: 0x[0-9a-f]+World: 0x[0-9a-f]+"
                                                           "GO: 0x[0-9a-f]+Camera: 0x[0-9a-f]+"));
    EXPECT_EQ(global("init_path"), kTestPackagePath);
    World* w = first_world();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(g->worlds.count(), 1);
    ok("assert(world:stage() == stage)\n"
       "assert(stage:find_component('Camera', nil) == camera)\n"
       "assert(game:lua_path() == package.path)\n"
       "assert(game:stash() == nil)\n"
       "game:stash('kept') assert(game:stash() == 'kept')\n");
    EXPECT_EQ(std::string(g->stash->chars(), g->stash->length), "kept");
}

TEST_F(GameStartTest, StartUpFailuresStopTheProgramWithTheirMessages) {
    struct Case {
        const char* name;
        const char* init;  // null: no resources/init.lua at all
        const char* message;
    };
    const Case cases[] = {
        {"syntax error", "function game_init(\n",
         "script loading failed: resources/init.lua:2: .*near <eof>"},
        {"top-level error", "x = 1\nerror('at the top')\n",
         "script loading failed: resources/init.lua:2: at the top\nstack traceback:"},
        {"missing file", nullptr, "script loading failed: cannot open resources/init.lua"},
        {"no game_init", "function game_start() end\n",
         "`game_init' was not defined after loading resources/init.lua"},
        {"game_init fails",
         "local function deep() error('init went wrong') end\n"
         "function game_init() deep() end\n",
         "resources/init.lua:1: init went wrong\nstack traceback:\n.*"
         "resources/init.lua:1: in function 'deep'\n.*resources/init.lua:2: in function"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir / "resources" / "init.lua");
        EXPECT_EXIT(
            {
                if (c.init) write_init(c.init);
                FrameScope f;
                new Game(const_cast<char*>(kTestPackagePath));
            },
            ::testing::ExitedWithCode(1), c.message);
    }
}

// ---- bindings -------------------------------------------------------------------

class BindingTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        start(
            "calls = {}\n"
            "function recorder(tag)\n"
            "  return function(...) calls[#calls + 1] = tag .. '(' .. table.concat({...}, ',') .. ')' end\n"
            "end\n"
            "function game_init() end\n");
    }
    std::string calls() {
        FrameScope f;
        run("calls_text = table.concat(calls, ' ')");
        return global("calls_text");
    }
};

// Events reach the bindings while they are pumped; the script function runs
// at the start of the next update, once per event, in order.
TEST_F(BindingTest, KeyPressedAndReleasedInOneFrameReachesTheScriptTwice) {
    ok("assert(game:set_keybinding('a', recorder('a')) == true)\n"
       "assert(game:set_keybinding('K_LEFTRIGHT', function(v) lr = lr or {} lr[#lr + 1] = 1 / v end))\n");
    handle_key(KeyNumber('a'), 1.0f);
    handle_key(KeyNumber('a'), 0.0f);
    handle_key(K_LEFTRIGHT, -1.0f);
    handle_key(K_LEFTRIGHT, -0.0f);
    EXPECT_EQ(calls(), "") << "nothing runs before the update";
    frame();
    EXPECT_EQ(calls(), "a(1) a(0)");
    EXPECT_EQ(number("lr[1]"), -1);
    EXPECT_TRUE(std::isinf(number("lr[2]")) && number("lr[2]") < 0) << "the release passes negative zero";
    frame();
    EXPECT_EQ(calls(), "a(1) a(0)");
}

TEST_F(BindingTest, RebindingKeepsQueuedActivationsOnTheOldFunction) {
    ok("game:set_keybinding('b', recorder('first'))");
    Binding* first = keys['b'].binding;
    handle_key(KeyNumber('b'), 1.0f);
    ok("game:set_keybinding('b', recorder('second'))");
    Binding* second = keys['b'].binding;
    handle_key(KeyNumber('b'), 0.0f);
    frame();
    EXPECT_EQ(calls(), "first(1) second(0)");
    EXPECT_NE(first, second);
    EXPECT_EQ(g->key_bindings.count(), 1);
}

// The removal of a replaced binding waits in the command queue. A binding
// made meanwhile (for another key) may get the freed binding's address; it
// usually does, being of the same size and freed just before. Its function
// must survive the old binding's removal.
TEST_F(BindingTest, ANewBindingAtAFreedAddressKeepsItsFunction) {
    ok("game:set_keybinding('x', recorder('old x'))\n"
       "fx, fy = recorder('x'), recorder('y')\n");
    Binding* old_x = keys['x'].binding;
    // Nothing else is allocated between the old binding's deletion and the
    // new binding, so the allocator hands its block straight back.
    ok("game:set_keybinding('x', fx) game:set_keybinding('y', fy)");
    if (keys['y'].binding != old_x) std::printf("note: the new binding did not reuse the freed address\n");
    frame();  // runs the queued removal of the old 'x' binding
    handle_key(KeyNumber('y'), 1.0f);
    handle_key(KeyNumber('x'), 1.0f);
    frame();
    EXPECT_EQ(calls(), "y(1) x(1)");
}

TEST_F(BindingTest, BadBindingArgumentsChangeNothing) {
    ok("game:set_keybinding('c', recorder('c'))\n"
       "game:set_sibinding('SI_MOUSE', recorder('m'))\n");
    FrameScope f;
    EXPECT_EQ(run("assert(game:set_keybinding('no such key', recorder('x')) == nil)\n"
                  "assert(game:set_keybinding('k_tab', recorder('x')) == nil)\n"
                  "assert(game:set_sibinding('SI_TOUCH9', recorder('x')) == nil)\n"),
              "");
    EXPECT_NE(run("game:set_keybinding('c', 'not a function')").find("function expected"), std::string::npos);
    EXPECT_NE(run("game:set_keybinding('c')").find("function expected"), std::string::npos);
    EXPECT_NE(run("game:set_sibinding('SI_MOUSE', 12)").find("function expected"), std::string::npos);
    EXPECT_EQ(g->key_bindings.count(), 1);
    EXPECT_EQ(g->si_bindings.count(), 1);
    handle_key(KeyNumber('c'), 1.0f);
    SpatialInput s{10, 20, 1.5f, -2};
    handle_spatialinput(SI_MOUSE, &s);
    g->update(16);
    run("calls_text = table.concat(calls, ' ')");
    EXPECT_EQ(global("calls_text"), "c(1) m(10,20,1.5,-2)");
}

TEST_F(BindingTest, DestroyingTheGameRemovesItsBindings) {
    ok("game:set_keybinding('d', recorder('d')) game:set_sibinding('SI_TOUCH1', recorder('t'))");
    EXPECT_NE(keys['d'].binding, nullptr);
    delete g;
    g = nullptr;
    game = nullptr;
    EXPECT_EQ(keys['d'].binding, nullptr);
    EXPECT_EQ(sikeys[SI_TOUCH1].binding, nullptr);
}

TEST_F(BindingTest, ABindingFunctionThatFailsStopsTheProgramWithItsTraceback) {
    ok("game:set_keybinding('e', function(v) local t = nil; return t.field end)");
    handle_key(KeyNumber('e'), 1.0f);
    EXPECT_EXIT(frame(), ::testing::ExitedWithCode(1),
                "attempt to index local 't' \\(a nil value\\)\nstack traceback:\n");
}

// Polling reads the tables the pump keeps; names are those set_keybinding
// takes, and a name that never fires is an error rather than a silent false.
TEST_F(BindingTest, PollingReadsTheKeyAndPointerTables) {
    handle_key(K_ESCAPE, 1.0f);
    handle_key(K_LEFTRIGHT, -1.0f);
    handle_key(KeyNumber('q'), 1.0f);
    handle_key(KeyNumber('q'), 0.0f);
    SpatialInput s{12, 34, 1, 1};
    handle_spatialinput(SI_MOUSE, &s);
    FrameScope f;
    ok("assert(game:key_down('K_ESCAPE') == true and game:key_value('K_ESCAPE') == 1)\n"
       "assert(game:key_down('K_LEFTRIGHT') and game:key_value('K_LEFTRIGHT') == -1)\n"
       "assert(game:key_down('Q') == false and game:key_value('q') == 0)\n"
       "assert(game:key_down('K_F5') == false)\n"
       "local x, y = game:pointer() assert(x == 12 and y == 34)\n"
       "local tx, ty = game:pointer('SI_TOUCH1') assert(tx == 0 and ty == 0)\n");
    EXPECT_NE(run("game:key_down('K_JOY27')").find("bad argument #1 to 'key_down' (no key of that name fires"),
              std::string::npos);
    EXPECT_NE(run("game:key_value('K_NOPE')").find("no key of that name fires"), std::string::npos);
    EXPECT_NE(run("game:pointer('SI_NOSE')").find("not a pointer source"), std::string::npos);
    EXPECT_NE(run("game:key_down(nil)").find("string expected"), std::string::npos);
    EXPECT_EQ(run("assert(game:set_keybinding('K_JOY27', recorder('x')) == nil)\n"
                  "assert(game:set_keybinding('K_LAST_KEY', recorder('x')) == nil)\n"
                  "assert(game:set_keybinding('A', recorder('A')) == true)\n"),
              "");
    EXPECT_NE(keys['a'].binding, nullptr) << "a capital names its letter's key";
}

// Typed text reaches the text function at the next update, as the player
// typed it; set to nil, nothing is called. The game's text binding is the
// one the pump calls.
TEST_F(BindingTest, TypedTextReachesTheTextFunction) {
    ok("game:set_textbinding(recorder('text'))");
    GameTextBinding text(g);
    text.activate("h\xc3\xa9");
    text.activate("llo");
    frame();
    EXPECT_EQ(calls(), "text(h\xc3\xa9) text(llo)");
    ok("game:set_textbinding(nil)");
    text.activate("lost");
    frame();
    EXPECT_EQ(calls(), "text(h\xc3\xa9) text(llo)");
    FrameScope f;
    EXPECT_NE(run("game:set_textbinding(3)").find("function expected"), std::string::npos);
}

// A new window size: the next update fits every camera that covered the
// whole window to the new one, then calls the resize function; a camera the
// game placed keeps its viewport.
TEST_F(BindingTest, AResizeFitsWholeWindowCamerasThenCallsTheResizeFunction) {
    ok("game:set_resizebinding(function(w, h)\n"
       "  local v = camera:viewport()\n"
       "  calls[#calls + 1] = string.format('resize(%d,%d) viewport %g %g', w, h, v[3], v[4])\n"
       "end)\n"
       "world:create_go():add_component('Camera'):viewport({0, 0, 100, 100})\n");
    GameResizeBinding resize(g);
    resize.activate(800, 600);
    EXPECT_EQ(calls(), "") << "nothing changes before the update";
    frame();
    EXPECT_EQ(calls(), "resize(800,600) viewport 800 600");
    Matrix44 fitted;
    fitted.orthographic_proj(0, 800, 0, 600, -1, 1);
    int whole = 0, placed = 0;
    for (DLLNode_* n = first_world()->cameras.head; n; n = n->next) {
        Camera* c = Link_<Camera>::of(n);
        if (c->viewport.maxx == 800 && c->viewport.maxy == 600) {
            ++whole;
            for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(c->world2camera->m[i], fitted.m[i]) << i;
        } else if (c->viewport.maxx == 100 && c->viewport.maxy == 100) {
            ++placed;
        }
    }
    EXPECT_EQ(whole, 1);
    EXPECT_EQ(placed, 1) << "a camera the game placed keeps its viewport";
}

// set_window checks every value before it changes anything; window() reads
// what is in force. (Without a window only the settings change.)
TEST_F(BindingTest, SetWindowChecksEveryValueFirst) {
    const GameSettings saved = game_settings();
    FrameScope f;
    EXPECT_NE(run("game:set_window{fps_max = 30, width = 'wide'}")
                  .find("bad argument #1 to 'set_window' (width: expected a whole number from 1 to 16384, "
                        "got \"wide\")"),
              std::string::npos);
    EXPECT_NE(run("game:set_window{titel = 'x'}").find("(titel: not a setting)"), std::string::npos);
    EXPECT_NE(run("game:set_window(3)").find("table expected"), std::string::npos);
    EXPECT_NE(run("game:set_window{max_frame_steps = 4}").find("(max_frame_steps: read at start-up only"),
              std::string::npos);
    ok("assert(game:window().fps_max == 0, 'a failed call changes nothing')\n"
       "game:set_window{fps_max = 30, title = 'Pong', clear_color = {0, 0, 0}}\n"
       "local w = game:window()\n"
       "assert(w.fps_max == 30 and w.title == 'Pong' and w.clear_color[4] == 1 and w.width == 1280)\n");
    EXPECT_EQ(game_settings().fps_max, 30);
    game_settings() = saved;
}

// The settings' identity names the save folder, and only as one plain
// folder name: it can never lead the folder somewhere else.
TEST_F(BindingTest, SaveFolderFollowsThePlainIdentityOnly) {
    const GameSettings saved = game_settings();
    const std::string data = ::testing::TempDir() + "zinder_identity_test";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    for (const char* bad : {"../escape", "a/b", ".hidden", "semi;colon"}) {
        SCOPED_TRACE(bad);
        game_settings().identity = bad;
        EXPECT_NE(run("game:save_dir()").find("is not a plain folder name"), std::string::npos);
    }
    game_settings().identity = "pong-2";
    ok("local d = game:save_dir()\n"
       "assert(d:sub(-#'/zinder/pong-2/') == '/zinder/pong-2/', d)\n");
    unsetenv("XDG_DATA_HOME");
    std::filesystem::remove_all(data);
    game_settings() = saved;
}

// A gamepad plugged in while the game runs, through SDL's own queue (a
// virtual pad, which needs no device): its buttons and sticks reach the
// game's functions by the pad's names and polling sees them; unplugged, what
// it held is released.
TEST_F(BindingTest, AGamepadPluggedInMidGameReachesTheScriptsAndReleasesWhenUnplugged) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    ok("game:set_keybinding('K_PAD_A', recorder('a'))\n"
       "game:set_keybinding('K_PAD_LEFTX', recorder('x'))\n");
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(device);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    update_input_state();
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
    SDL_JoystickUpdate();
    update_input_state();
    frame();
    EXPECT_EQ(calls(), "x(1) a(1)") << "SDL reports the pad's axes first";
    {
        FrameScope f;
        ok("assert(game:key_down('K_PAD_A') and game:key_down('K_JOY1'))\n"
           "assert(game:key_value('K_PAD_LEFTTRIGGER') == 1)\n");
    }
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(device);
    update_input_state();
    frame();
    EXPECT_EQ(calls(), "x(1) a(1) x(0) a(0)");
    FrameScope f;
    ok("assert(not game:key_down('K_PAD_A') and game:key_value('K_PAD_LEFTTRIGGER') == 0)");
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST_F(BindingTest, CommandsRunOldestFirstWhateverThreadQueuedThem) {
    static std::vector<int> ran;
    ran.clear();
    std::thread producer([this] {
        for (intptr_t i = 1; i <= 3; ++i)
            g->enqueue_command([](void* arg) { ran.push_back(int(intptr_t(arg))); },
                               reinterpret_cast<void*>(i));
    });
    producer.join();
    EXPECT_TRUE(ran.empty());
    frame();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(g->cmd_alloc.in_use, 0);
}

// A producer queues while the game thread drains: every command runs once,
// in order, and every record goes back to its pool.
TEST_F(BindingTest, CommandsQueuedWhileTheGameDrainsRunOnceEachInOrder) {
    static std::vector<int> ran;
    ran.clear();
    constexpr int kCommands = 600;
    std::thread producer([this] {
        for (intptr_t i = 0; i < kCommands; ++i) {
            g->enqueue_command([](void* arg) { ran.push_back(int(intptr_t(arg))); },
                               reinterpret_cast<void*>(i));
            if (i % 50 == 0) std::this_thread::yield();
        }
    });
    while (ran.size() < size_t(kCommands)) g->evaluate_commands();
    producer.join();
    g->evaluate_commands();
    ASSERT_EQ(ran.size(), size_t(kCommands));
    for (int i = 0; i < kCommands; ++i) EXPECT_EQ(ran[size_t(i)], i);
    EXPECT_EQ(g->cmd_alloc.in_use, 0);
}

// ---- protected calls into scripts ---------------------------------------------

class OverrideTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        TestPart::journal.clear();
    }
};

TEST_F(OverrideTest, AnOverrideFailingInEngineCodeStopsTheProgramWithItsTraceback) {
    start(
        "function game_init()\n"
        "  local mco = stage:add_component('TestPart'):metaclass_object()\n"
        "  mco:override('update', function(dt) error(string.format('bad update %.3f', dt)) end)\n"
        "  spawned = mco:spawn(stage)\n"
        "end\n");
    EXPECT_EXIT(frame(16), ::testing::ExitedWithCode(1),
                "resources/init.lua:3: bad update 0.005\nstack traceback:\n.*resources/init.lua:3:");
}

TEST_F(OverrideTest, AnOverrideFailingWhileAScriptCallsTheEngineReachesThatScript) {
    start(
        "function game_init()\n"
        "  local mco = stage:add_component('TestPart'):metaclass_object()\n"
        "  mco:override('update', function(dt) error('bad update') end)\n"
        "  spawned = mco:spawn(stage)\n"
        "end\n");
    ok("local ok, message = pcall(function() spawned:update(0.5) end)\n"
       "assert(not ok and message:find('bad update'), message)\n");
}

TEST_F(OverrideTest, ASpawnedGameObjectBelongsToItsWorldAndScriptsHoldItsHandle) {
    start(
        "function game_init()\n"
        "  local mco = stage:metaclass_object()\n"
        "  mco:override('update', function(dt) updates = (updates or 0) + 1 end)\n"
        "  spawned = mco:spawn(world)\n"
        "end\n");
    frame(16);
    ok("assert(updates == 4, tostring(updates))\n"
       "assert(tostring(spawned):match('^GO: '))\n"
       "spawned:delete_me(1)\n");
    frame(16);
    // The world deleted it; the script's handle is now stale, and collecting
    // it must not free the game object a second time.
    ok("assert(not pcall(function() return spawned:pos() end))\n"
       "spawned = nil collectgarbage() collectgarbage()\n");
    frame(16);
}

// A spawned instance is built from its owner: a component from a game
// object, a game object from a world, a world from the game. Any other
// object is refused before it could be taken for the owner.
TEST_F(OverrideTest, ASpawnIsBuiltOnlyFromTheOwnerItsClassTakes) {
    start();
    const struct {
        const char* spawn;
        const char* error;  // "" when the spawn is valid
    } cases[] = {
        {"stage:metaclass_object():spawn(stage)", "GO is not a kind of World"},
        {"stage:metaclass_object():spawn(game)", "Game is not a kind of World"},
        {"camera:metaclass_object():spawn(world)", "World is not a kind of GO"},
        {"world:metaclass_object():spawn(stage)", "GO is not a kind of Game"},
        {"game:metaclass_object()", "`Game' has no metaclass support"},
        {"camera:metaclass_object():spawn(stage)", ""},
        {"stage:metaclass_object():spawn(world)", ""},
    };
    for (const auto& c : cases) {
        FrameScope f;
        std::string message = run(std::string("return ") + c.spawn);
        if (*c.error)
            EXPECT_NE(message.find(c.error), std::string::npos) << c.spawn << ": " << message;
        else
            EXPECT_EQ(message, "") << c.spawn;
    }
    frame(16);
}

// ---- the rest of the surface ---------------------------------------------------

class FakeAudio : public GameAudio {
public:
    std::string log;
    Sound* get_sound(const char* file, float gain) override {
        log += std::string("get ") + file + " " + std::to_string(int(gain)) + ";";
        return reinterpret_cast<Sound*>(this);
    }
    bool holds_sound(const void* sound) const override { return sound == this; }
    Object* play_sound(Sound* s, int flag) override {
        log += std::string("play ") + (s == reinterpret_cast<Sound*>(this) ? "it" : "?") + " " +
               std::to_string(flag) + ";";
        return nullptr;
    }
    Object* stream_sound(const char* file, long position) override {
        log += std::string("stream ") + file + " " + std::to_string(position) + ";";
        return nullptr;
    }
    Object* sound_handle(long id) override {
        log += "handle " + std::to_string(id) + ";";
        return nullptr;
    }
    long current_sample() const override { return 4410; }
};

TEST_F(GameStartTest, SoundMethodsForwardToTheAudioSystemWhenThereIsOne) {
    start();
    ok("assert(game:play_sound(game:get_sound('x.ogg', 1), true) == nil)\n"
       "assert(game:stream_sound('m.ogg', 0) == nil and game:sound_handle(3) == nil)\n"
       "assert(game:current_sample() == 0)\n");
    FakeAudio audio;
    seam_install<GameAudio>(&audio);
    ok("local s = game:get_sound('boom.ogg', 2)\n"
       "game:play_sound(s, true)\n"
       "game:stream_sound('music.ogg', 100)\n"
       "game:sound_handle(7)\n"
       "assert(game:current_sample() == 4410)\n");
    seam_install<GameAudio>(nullptr);
    EXPECT_EQ(audio.log, "get boom.ogg 2;play it 1;stream music.ogg 100;handle 7;");
}

TEST_F(GameStartTest, CreateObjectAndTheMouseCursor) {
    start();
    auto* renderer = dynamic_cast<TestRenderer*>(r);
    ASSERT_NE(renderer, nullptr) << "the game runs on the inline test renderer";
    ok("m = game:create_object('Matrix44') m:identity()\n"
       "w2 = game:create_object('World')\n"
       "game:show_mouse_cursor(false)\n");
    EXPECT_FALSE(renderer->mouse_shown);
    ok("game:show_mouse_cursor(1)");
    EXPECT_TRUE(renderer->mouse_shown);
    EXPECT_EQ(g->worlds.count(), 2) << "a world made by name is one of the game's worlds";
    FrameScope f;
    EXPECT_NE(run("game:create_object('Nothing')").find("`Nothing' does not name a registered type"),
              std::string::npos);
    // Each class is built from its owner; the game is built by the engine alone.
    const struct {
        const char* name;
        const char* error;
    } refused[] = {
        {"Game", "`Game' cannot be created by scripts"},
        {"GO", "cannot build a GO from a Game: Game is not a kind of World"},
        {"GOHandle", "cannot build a GOHandle from a Game: Game is not a kind of GO"},
        {"CScripted", "cannot build a CScripted from a Game: Game is not a kind of GO"},
        {"Camera", "cannot build a Camera from a Game: Game is not a kind of GO"},
    };
    for (const auto& c : refused)
        EXPECT_NE(run(std::string("game:create_object('") + c.name + "')").find(c.error), std::string::npos)
            << c.name;
}

TEST_F(GameStartTest, AtlasCacheLoadsEachNameOnce) {
    start();
    struct CountingLoaders : GameLoaders {
        int loads = 0;
        int frees = 0;
        SpriteAtlas_* load_atlas(const char*) override {
            ++loads;
            return reinterpret_cast<SpriteAtlas_*>(new int(0));
        }
        void free_atlas(SpriteAtlas_* a) override {
            ++frees;
            delete reinterpret_cast<int*>(a);
        }
    } loaders;
    seam_install<GameLoaders>(&loaders);
    std::string name = "hero";
    SpriteAtlas_* a = g->atlas(name.c_str());
    name = "herx";  // the cache keeps its own copy of the name
    EXPECT_EQ(g->atlas("hero"), a);
    EXPECT_EQ(loaders.loads, 1);
    EXPECT_NE(g->atlas("other"), a);
    delete g;
    g = nullptr;
    game = nullptr;
    EXPECT_EQ(loaders.frees, 2);
    seam_install<GameLoaders>(nullptr);
}

}  // namespace
