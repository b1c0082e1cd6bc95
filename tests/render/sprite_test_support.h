// Shared by the sprite and atlas tests: a GL fixture that keeps a frame open
// (sprites come from the frame arena), small PNG writers and pixel checks.
#pragma once

#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <string>
#include <vector>

#include "core/zinder.h"
#include "render/image.h"
#include "render/sprite.h"
#include "render/spriteatlas.h"
#include "support/gl_fixture.h"

// Writes a w x h RGB image, rows top first, from a colour per pixel.
template <class F>
std::string write_rgb_png(const std::string& path, int w, int h, F colour_at) {
    std::vector<unsigned char> pixels(size_t(w * h * 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            Rgb c = colour_at(x, y);
            for (int k = 0; k < 3; ++k) pixels[size_t((y * w + x) * 3 + k)] = (unsigned char)c[k];
        }
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, 3, pixels.data(), w * 3), 0) << path;
    return path;
}

// The same, one colour for the whole image.
inline std::string write_solid_png(const std::string& path, int w, int h, Rgb c) {
    return write_rgb_png(path, w, h, [c](int, int) { return c; });
}

// A GL test with a frame open for its whole body, so that make_sprite and
// other frame records can be used; the frame's start clears the screen.
class SpriteTest : public GLTest {
protected:
    Renderer* r = nullptr;

    void SetUp() override {
        GLTest::SetUp();
        if (HasFatalFailure()) return;
        r = gl->renderer;
        r->begin_frame();
    }
    void TearDown() override {
        if (r) r->end_frame();
    }

    // Loads an image quietly (its upload logs a line).
    static ImageResource_* load_image(const std::string& path) {
        ::testing::internal::CaptureStderr();
        ImageResource_* image = image_load(path.c_str());
        ::testing::internal::GetCapturedStderr();
        return image;
    }

    // Loads "<name>.png" and its table, if any, quietly.
    static SpriteAtlas_* load_atlas(const std::string& name) {
        ::testing::internal::CaptureStderr();
        SpriteAtlas_* atlas = spriteatlas_load(name.c_str(), "png");
        ::testing::internal::GetCapturedStderr();
        return atlas;
    }

    static BaseSprite_* sprite(Texture* texture, int x, int y, int w, int h) {
        BaseSprite_* s = make_sprite();
        s->next = nullptr;
        s->count = 1;
        s->texture = texture;
        s->x = int16_t(x);
        s->y = int16_t(y);
        s->w = int16_t(w);
        s->h = int16_t(h);
        s->color = Color{1, 1, 1, 1};
        return s;
    }
};
