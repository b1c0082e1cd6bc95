// A game drawn for real (the test support library's world piece over its
// render piece): the game fixture of tests/support/game_test.h with its
// frames run on the GL test renderer (tests/support/gl_fixture.h), drawing
// through the worlds' cameras into the back buffer. After frame() the
// picture of that frame can be read back pixel by pixel (the next frame's
// start clears it). The engine's shaders come from the source tree's
// engine resources, as the executable finds them. Needs a display: run
// under xvfb-run.
#pragma once

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/utils.h"
#include "support/game_test.h"
#include "support/gl_fixture.h"
#include "support/source_tree.h"

// The clear colour of every frame.
const Rgb kBackground = kClearRgb;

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

class GLGameTest : public GameTest {
protected:
    GLTestContext* gl = nullptr;
    std::filesystem::path source_dir;  // the source tree

    Renderer* frame_renderer() override { return gl->renderer; }

    void SetUp() override {
        require_gl(&gl);
        if (HasFatalFailure()) return;
        source_dir = source_root();
        set_engine_resource_dir((source_dir / "zinder" / "engine_resources").c_str());
        GameTest::SetUp();
    }
    void TearDown() override {
        GameTest::TearDown();
        set_engine_resource_dir(nullptr);
    }

    // A w x h PNG of one colour at resources/<name>.png (an atlas without
    // a table: one entry named <name>).
    void write_png(const std::string& name, int w, int h, Rgb c) {
        std::vector<unsigned char> pixels(size_t(w * h * 3));
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (unsigned char)c[i % 3];
        std::string path = (dir / "resources" / (name + ".png")).string();
        ASSERT_NE(stbi_write_png(path.c_str(), w, h, 3, pixels.data(), w * 3), 0) << path;
    }

    // Builds the game quietly: image uploads log a line each.
    void start(const std::string& init_lua) {
        ::testing::internal::CaptureStderr();
        GameTest::start(init_lua);
        ::testing::internal::GetCapturedStderr();
    }
};
