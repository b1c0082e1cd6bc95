// World test support: a renderer that runs commands inline with no window
// (the world and its messages only need frame memory), a game built in a
// scratch folder from a given start-up script, and helpers to run frames
// and script snippets in the game's script state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/renderer.h"
#include "core/zinder.h"
#include "platform/input.h"
#include "world/camera.h"
#include "world/component.h"
#include "world/game.h"
#include "world/gameobject.h"
#include "world/world.h"

// Runs every command the moment it is queued, like the entry's renderer.
class InlineRenderer : public Renderer {
public:
    explicit InlineRenderer(Zinder* engine) : Renderer(engine, 1, 0x100000) {}
    using Renderer::enqueue;
    void enqueue(CommandFn fn, void* arg) override { fn(arg); }
    long time_millis() override { return 0; }
    void sleep_millis(long) override {}
    void show_mouse(bool show) override {
        mouse_shown = show;
        ++mouse_calls;
    }
    bool mouse_shown = true;
    int mouse_calls = 0;
};

// The engine singleton and this renderer live for the whole test process.
// The inline renderer is installed when the engine has none; a test that
// installs another (a recording one, say) has its frames run on that one.
inline InlineRenderer* world_test_renderer() {
    if (!ZINDER) {
        ZINDER = new Zinder();
        input_init();
    }
    static InlineRenderer* inline_renderer = new InlineRenderer(ZINDER);
    if (!ZINDER->renderer) ZINDER->renderer = inline_renderer;
    return inline_renderer;
}

// Opens a render frame, on the installed renderer, for the lifetime of the
// object.
struct FrameScope {
    FrameScope() {
        world_test_renderer();
        ZINDER->renderer->begin_frame();
    }
    ~FrameScope() { ZINDER->renderer->end_frame(); }
};

// A world of its own (no game), for tests of stepping and physics.
class WorldTest : public ::testing::Test {
protected:
    World* world = nullptr;
    void SetUp() override {
        world_test_renderer();
        world = new World(nullptr);
    }
    void TearDown() override { delete world; }
    // One frame of `ms` milliseconds.
    void frame(long ms) {
        FrameScope f;
        world->update(ms);
    }
};

constexpr char kTestPackagePath[] = "resources/?.lua;zinder/engine_resources/?.lua";

// A game started from the given resources/init.lua in a scratch folder,
// which is the working directory while the test runs.
class GameTest : public ::testing::Test {
protected:
    std::filesystem::path dir;
    std::filesystem::path previous_dir;
    Game* g = nullptr;
    lua_State* L = nullptr;

    void SetUp() override {
        world_test_renderer();
        char tmpl[] = "/tmp/zinder-game-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "resources");
        previous_dir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        if (g) {
            EXPECT_EQ(lua_gettop(L), 0) << "a test left values on the stack";
            delete g;
            game = nullptr;
        }
        std::filesystem::current_path(previous_dir);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void write_init(const std::string& text) {
        std::ofstream(dir / "resources" / "init.lua") << text;
    }
    // Builds the game the way the game logic does: inside one frame.
    void start(const std::string& init_lua = "function game_init() end\n") {
        write_init(init_lua);
        FrameScope f;
        g = new Game(const_cast<char*>(kTestPackagePath));
        game = g;
        L = g->lua;
    }
    void frame(long ms = 16) {
        FrameScope f;
        g->update(ms);
    }
    // Runs a snippet in the game's state; "" on success, else the message.
    std::string run(const std::string& code) {
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
            lua_pop(L, 1);
            return message;
        }
        return "";
    }
    // Runs a snippet inside a frame of its own; it must succeed.
    void ok(const std::string& code) {
        FrameScope f;
        ASSERT_EQ(run(code), "") << code;
    }
    // A global's value as text (tostring applied).
    std::string global(const char* name) {
        lua_getglobal(L, name);
        std::string s = luaL_tolstring(L, -1, nullptr);
        lua_pop(L, 2);
        return s;
    }
    double number(const std::string& expr) {
        std::string code = "return " + expr;
        FrameScope f;
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
            return -12345;
        }
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    World* first_world() { return list_first<World>(g->worlds); }
};
