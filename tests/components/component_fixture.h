// Stock component tests: a real GL context (tests/support/gl_fixture.h) and
// a game started in a scratch folder from a given start-up script, whose
// frames draw through the worlds' cameras into the back buffer. After
// frame() the picture of that frame can be read back pixel by pixel (the
// next frame's start clears it). Needs a display: run under xvfb-run.
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/utils.h"
#include "support/gl_fixture.h"
#include "world/camera.h"
#include "world/game.h"
#include "world/gameobject.h"
#include "world/world.h"

using Rgb = std::array<int, 3>;

// The clear colour of every frame.
const Rgb kBackground = {240, 240, 225};

inline Rgb rgb_at(int x, int y) {
    Rgba p = gl_read_pixel(x, y);
    return {p[0], p[1], p[2]};
}

// True when every channel is within `tolerance` of the expected colour.
inline bool near(const Rgb& got, const Rgb& want, int tolerance = 2) {
    for (int k = 0; k < 3; ++k)
        if (got[k] < want[k] - tolerance || got[k] > want[k] + tolerance) return false;
    return true;
}

inline std::string to_string(const Rgb& c) {
    return "(" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ", " + std::to_string(c[2]) + ")";
}

#define EXPECT_PIXEL(x, y, want) \
    EXPECT_TRUE(near(rgb_at(x, y), want)) << "at (" << (x) << ", " << (y) << "): " << to_string(rgb_at(x, y))

class ComponentTest : public GLTest {
protected:
    std::filesystem::path dir;
    std::filesystem::path previous_dir;
    Renderer* r = nullptr;
    Game* g = nullptr;
    lua_State* L = nullptr;

    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        r = gl->renderer;
        char tmpl[] = "/tmp/zinder-components-XXXXXX";
        dir = mkdtemp(tmpl);
        std::filesystem::create_directories(dir / "resources");
        previous_dir = std::filesystem::current_path();
        // The engine's shaders come from its own resource folder, as the
        // executable sets it up; the scratch game folder has none.
        const char* source = getenv("ZINDER_SOURCE_DIR");
        std::filesystem::path root = source ? std::filesystem::path(source) : previous_dir;
        set_engine_resource_dir((root / "zinder" / "engine_resources").c_str());
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        if (g) {
            EXPECT_EQ(lua_gettop(L), 0) << "a test left values on the stack";
            // Freeing atlases queues texture releases: inside a frame.
            r->begin_frame();
            delete g;
            r->end_frame();
            game = nullptr;
        }
        set_engine_resource_dir(nullptr);
        if (!previous_dir.empty()) std::filesystem::current_path(previous_dir);
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    // A w x h PNG of one colour at resources/<name>.png (an atlas without
    // a table: one entry named <name>).
    void write_png(const std::string& name, int w, int h, Rgb c) {
        std::vector<unsigned char> pixels(size_t(w * h * 3));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (unsigned char)c[i % 3];
        std::string path = (dir / "resources" / (name + ".png")).string();
        ASSERT_NE(stbi_write_png(path.c_str(), w, h, 3, pixels.data(), w * 3), 0) << path;
    }

    // Builds the game the way the game logic does, inside one frame.
    void start(const std::string& init_lua) {
        std::ofstream(dir / "resources" / "init.lua") << init_lua;
        r->begin_frame();
        ::testing::internal::CaptureStderr();  // image uploads log a line each
        g = new Game(const_cast<char*>("resources/?.lua;zinder/engine_resources/?.lua"));
        ::testing::internal::GetCapturedStderr();
        r->end_frame();
        game = g;
        L = g->lua;
    }
    // One frame; its picture stays in the back buffer until the next.
    void frame(long ms = 16) {
        r->begin_frame();
        g->update(ms);
        r->end_frame();
    }
    // Runs a snippet inside a frame of its own; "" when it succeeds, else
    // the error.
    std::string run(const std::string& code) {
        std::string error;
        r->begin_frame();
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
            const char* message = lua_tostring(L, -1);
            error = message ? message : "(an error that is not a string)";
            lua_pop(L, 1);
        }
        r->end_frame();
        return error;
    }
    // Runs a snippet inside a frame of its own; it must succeed.
    void ok(const std::string& code) {
        const std::string error = run(code);
        if (!error.empty()) ADD_FAILURE() << error << "\nin: " << code;
    }
    World* first_world() { return list_first<World>(g->worlds); }
    // The stage's camera, taking things to draw as in the render pass: the
    // tests call render(camera) themselves.
    Camera* stage_camera() {
        Camera* c = list_first<Camera>(first_world()->cameras);
        c->accepting = true;
        return c;
    }
    // The component the script stored in the global `name`.
    template <class C>
    C* global_object(const char* name) {
        lua_getglobal(L, name);
        C* c = LCcheck_object_of<C>(L, -1);
        lua_pop(L, 1);
        return c;
    }
};
