// GL test support: one real window and GL context per test process, a
// non-threaded test renderer wired to the GL backend, and pixel read-back.
//
// The window and context are made on first use and kept until the process
// ends, because the backend's caches (programs, the current program and
// texture, the buffer ring) are process-wide and must keep talking to the
// same context. Needs a display: run under
//   xvfb-run -a -s "-screen 0 1280x720x24" <test binary>
// Header-only so that any test folder can include it without build changes.
#pragma once

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "core/renderer.h"
#include "core/zinder.h"
#include "render/zinder_gl.h"

// Runs every command the moment it is queued, like the platform's
// non-threaded renderer, and sends the streaming-buffer operations to the
// GL backend.
class GLTestRenderer : public Renderer {
public:
    explicit GLTestRenderer(Zinder* engine) : Renderer(engine, 1, 0x100000) {}

    using Renderer::enqueue;
    void enqueue(CommandFn fn, void* arg) override { fn(arg); }
    void renderer_begin_frame() override {
        Renderer::renderer_begin_frame();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void gl_bufinit(GLMemory* m) override { gl_memory_init(m); }
    void* gl_claim(GLMemory* m, unsigned size) override { return gl_memory_claim(m, size); }
    void gl_unclaim(GLMemory* m) override { gl_memory_unclaim(m); }
    long time_millis() override { return long(SDL_GetTicks()); }
    void sleep_millis(long ms) override { SDL_Delay(Uint32(ms)); }
    void show_mouse(bool) override {}
};

struct GLTestContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLTestRenderer* renderer = nullptr;
};

// The process's window, context and initialised renderer (also installed as
// ZINDER's renderer, creating ZINDER when needed); null when no GL context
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
    ctx.window = SDL_CreateWindow("zinder-test", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  1280, 720, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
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
    if (!ZINDER) ZINDER = new Zinder();
    ctx.renderer = new GLTestRenderer(ZINDER);
    ZINDER->renderer = ctx.renderer;
    renderer_gl_initialize(ctx.renderer);
    return &ctx;
}

// Fixture for tests that need GL: the context exists and is current, and no
// GL error is left over from earlier tests.
class GLTest : public ::testing::Test {
protected:
    GLTestContext* gl = nullptr;

    void SetUp() override {
        gl = gl_test_context();
        ASSERT_NE(gl, nullptr) << "no GL context; run under xvfb-run";
        while (glGetError() != GL_NO_ERROR) {
        }
    }
};

using Rgba = std::array<int, 4>;

// The pixel at (x, y) of the back buffer, y counted from the bottom.
inline Rgba gl_read_pixel(int x, int y) {
    unsigned char p[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    return {p[0], p[1], p[2], p[3]};
}
