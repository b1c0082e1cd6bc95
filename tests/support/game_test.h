// Game test support (the world piece of the test support library): frames
// on the installed renderer, a world of its own, and a game started in a
// scratch folder from a given start-up script with helpers to run frames
// and script snippets in the game's script state.
//
// GameTest runs its frames on the inline test renderer: no window, frame
// memory only. A fixture that wants another renderer returns it from
// frame_renderer(); GLGameTest (tests/support/gl_game_test.h) draws through
// a real GL context that way.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/listlib.h"
#include "core/renderer.h"
#include "core/zinder.h"
#include "platform/input.h"
#include "support/lua_test.h"
#include "support/scratch_game.h"
#include "support/test_renderer.h"
#include "world/camera.h"
#include "world/component.h"
#include "world/game.h"
#include "world/gameobject.h"
#include "world/world.h"

// Opens a render frame on the installed renderer for the lifetime of the
// object. Made with FrameScope::kUseOpenFrame it uses a frame that is
// already open as it is (and leaves it open), opening one only when none is.
class FrameScope {
public:
    enum Open { kNewFrame, kUseOpenFrame };

    explicit FrameScope(Open open = kNewFrame) : renderer_(installed()) {
        opened_ = open == kNewFrame || !renderer_->current_arena;
        if (opened_) renderer_->begin_frame();
    }
    ~FrameScope() {
        if (opened_) renderer_->end_frame();
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    Renderer* renderer_;
    bool opened_;

    static Renderer* installed() {
        if (!ZINDER || !ZINDER->renderer) {
            fputs("FrameScope: no renderer installed (a fixture installs one in its SetUp)\n", stderr);
            abort();
        }
        return ZINDER->renderer;
    }
};

// A world of its own (no game), for tests of stepping and physics.
class WorldTest : public ::testing::Test {
protected:
    World* world = nullptr;

    // The renderer this fixture's frames run on; SetUp installs it.
    virtual Renderer* frame_renderer() { return install_inline_renderer(); }

    void SetUp() override {
        install_renderer(frame_renderer());
        world = new World(nullptr);
    }
    void TearDown() override { delete world; }
    // One frame of `ms` milliseconds.
    void frame(long ms) {
        FrameScope f;
        world->update(ms);
    }
};

// A game started from the given resources/init.lua in a scratch folder,
// which is the working directory while the test runs. Snippets run inside
// a frame: the test's own when it has one open, else one of their own.
class GameTest : public LuaTest {
protected:
    std::unique_ptr<ScratchGameFolder> folder;
    std::filesystem::path dir;  // the scratch game folder
    Renderer* r = nullptr;      // the installed renderer the frames run on
    Game* g = nullptr;

    // The renderer this fixture's frames run on; SetUp installs it.
    virtual Renderer* frame_renderer() { return install_inline_renderer(); }

    void SetUp() override {
        r = install_renderer(frame_renderer());
        folder = std::make_unique<ScratchGameFolder>("game");
        dir = folder->path();
        folder->enter();
    }
    void TearDown() override {
        if (g) {
            LuaTest::TearDown();
            // A test that failed halfway may have left its frame open.
            if (ZINDER->renderer->current_arena) ZINDER->renderer->end_frame();
            // Freeing atlases queues texture releases: inside a frame.
            FrameScope f;
            delete g;
            game = nullptr;
        }
        folder.reset();
    }

    void write_init(const std::string& text) { folder->write_init(text); }
    // Builds the game the way the game logic does: inside one frame.
    void start(const std::string& init_lua = "function game_init() end\n") {
        write_init(init_lua);
        g = build_game();
        L = g->lua;
    }
    // One frame.
    void frame(long ms = 16) {
        FrameScope f;
        g->update(ms);
    }
    std::string run_snippet(const std::string& code, int results) override {
        FrameScope f(FrameScope::kUseOpenFrame);
        return LuaTest::run_snippet(code, results);
    }

    World* first_world() { return list_first<World>(g->worlds); }
    // The stage's camera, taking things to draw as in the render pass: the
    // tests call render(camera) themselves.
    Camera* stage_camera() {
        Camera* c = list_first<Camera>(first_world()->cameras);
        c->accepting = true;
        return c;
    }
};
