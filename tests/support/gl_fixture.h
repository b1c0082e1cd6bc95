// GL test support (the render piece of the test support library): one real
// window and GL context per test process, the test renderer wired to the
// GL backend, and pixel read-back.
//
// The window and context are made on first use and kept until the process
// ends, because the backend's caches (programs, the current program and
// texture, the buffer ring) are process-wide and must keep talking to the
// same context. Needs a display: run under
//   xvfb-run -a -s "-screen 0 1280x720x24" <test binary>
#pragma once

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <vector>
#include <cstdio>

#include "core/renderer.h"
#include "core/zinder.h"
#include "render/zinder_gl.h"
#include "support/test_renderer.h"

// The inline test renderer drawing for real: each frame starts by clearing
// the back buffer, the streaming-buffer operations go to the GL backend,
// and the clock is SDL's.
class GLTestRenderer : public TestRenderer {
public:
    explicit GLTestRenderer(Zinder* engine) : TestRenderer(engine) {}

    void renderer_begin_frame() override {
        Renderer::renderer_begin_frame();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void gl_bufinit(GLMemory* m) override { gl_memory_init(m); }
    void* gl_claim(GLMemory* m, unsigned size) override { return gl_memory_claim(m, size); }
    void gl_unclaim(GLMemory* m) override { gl_memory_unclaim(m); }
    long time_millis() override { return long(SDL_GetTicks()); }
    void sleep_millis(long ms) override { SDL_Delay(Uint32(ms)); }
};

struct GLTestContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLTestRenderer* renderer = nullptr;
};

// The process's window, context and initialised renderer (made with the
// engine when needed; installed by require_gl); null when no GL context
// could be made, with the reason on standard error.
inline GLTestContext* gl_test_context() {
    static GLTestContext ctx;
    static bool tried = false;
    if (tried) return ctx.renderer ? &ctx : nullptr;
    tried = true;

    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "gl_test_context: SDL_Init: %s\n", SDL_GetError());
        return nullptr;
    }
    ctx.window = SDL_CreateWindow("zinder-test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!ctx.window) {
        fprintf(stderr, "gl_test_context: SDL_CreateWindow: %s\n", SDL_GetError());
        return nullptr;
    }
    ctx.context = SDL_GL_CreateContext(ctx.window);
    if (!ctx.context) {
        fprintf(stderr, "gl_test_context: SDL_GL_CreateContext: %s\n", SDL_GetError());
        return nullptr;
    }
    if (glewInit() != GLEW_OK) {
        fprintf(stderr, "gl_test_context: glewInit failed\n");
        return nullptr;
    }
    ctx.renderer = install_renderer(new GLTestRenderer(test_engine()));
    renderer_gl_initialize(ctx.renderer);
    return &ctx;
}

// For a fixture's SetUp: the context exists and is current, its renderer
// is the engine's, and no GL error is left over from earlier tests; a fatal
// failure when there is no context.
inline void require_gl(GLTestContext** gl) {
    *gl = gl_test_context();
    ASSERT_NE(*gl, nullptr) << "no GL context; run under xvfb-run";
    install_renderer((*gl)->renderer);
    while (glGetError() != GL_NO_ERROR) {
    }
}

// Fixture for tests that need GL.
class GLTest : public ::testing::Test {
protected:
    GLTestContext* gl = nullptr;

    void SetUp() override { require_gl(&gl); }
};

using Rgba = std::array<int, 4>;
using Rgb = std::array<int, 3>;

// The colour every frame starts from.
const Rgb kClearRgb = {240, 240, 225};

// The pixel at (x, y) of the back buffer, y counted from the bottom.
inline Rgba gl_read_pixel(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}

// The w x h pixels from (x, y) up and right: RGBA rows, the bottom row first.
inline std::vector<unsigned char> gl_read_region(int x, int y, int w, int h) {
    std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// The same without alpha.
inline Rgb rgb_at(int x, int y) {
    Rgba p = gl_read_pixel(x, y);
    return {p[0], p[1], p[2]};
}
