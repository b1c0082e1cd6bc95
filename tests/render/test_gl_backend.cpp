// GL backend on a real context (Mesa under Xvfb): start-up state, the error
// check, the program cache and the engine's programs, the fatal shader
// paths, and the streaming buffer ring with and without mapping.
#include <GL/glew.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "render/gl_draw.h"
#include "render/zinder_gl.h"
#include "support/gl_fixture.h"

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;

namespace {

// The colour begin_frame clears to, as these tests expect. Only its RGB part is compared.
const Rgba kClear = {240, 240, 225, 255};

// Compares red, green and blue only. Alpha read back from the framebuffer is ignored.
void expect_rgb(const Rgba& got, const Rgba& want, const char* where) {
    EXPECT_EQ(got[0], want[0]) << where;
    EXPECT_EQ(got[1], want[1]) << where;
    EXPECT_EQ(got[2], want[2]) << where;
}

// Writes text into the test temporary directory and returns the path, for the shader files that
// the link-failure test needs.
std::string write_temp_file(const char* name, const char* text) {
    std::string path = ::testing::TempDir() + name;
    FILE* f = fopen(path.c_str(), "wb");
    fputs(text, f);
    fclose(f);
    return path;
}

// (x, y) through the renderer's transform, in normalised device coordinates.
void project(const Matrix44& t, float x, float y, float* nx, float* ny) {
    *nx = t.m[0] * x + t.m[4] * y + t.m[12];
    *ny = t.m[1] * x + t.m[5] * y + t.m[13];
}

}  // namespace

TEST_F(GLTest, InitializerSetsStateViewportTransformAndClearColour) {
    Renderer* r = gl->renderer;
    ::testing::internal::CaptureStderr();
    // Runs the initializer on the fixture's renderer with stderr captured, so both its log lines
    // and the state it leaves can be checked.
    renderer_gl_initialize(r);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_THAT(log, HasSubstr("INFO: renderer_gl_init\n"));
    EXPECT_THAT(log, HasSubstr("INFO: opengl version "));
    EXPECT_GE(gl_version, 2.1f);
    EXPECT_THAT(log, ::testing::Not(HasSubstr("GL_ERROR")));

    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_POINT_SPRITE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    // Together these give standard alpha blending: the result is src * alpha + dst * (1 - alpha).
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE_MINUS_SRC_ALPHA);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    // The viewport covers the whole 1280 x 720 window.
    EXPECT_EQ(viewport[2], 1280);
    EXPECT_EQ(viewport[3], 720);

    // One unit per pixel, origin bottom-left, y up.
    float nx, ny;
    // Worked check: x = 0 maps to -1, so m[12] is -1; x = 1280 maps to 1, so m[0] is 2/1280. The
    // same reasoning applies to y over 720.
    project(r->transform, 0, 0, &nx, &ny);
    EXPECT_FLOAT_EQ(nx, -1.0f);
    EXPECT_FLOAT_EQ(ny, -1.0f);
    project(r->transform, 1280, 720, &nx, &ny);
    EXPECT_FLOAT_EQ(nx, 1.0f);
    EXPECT_FLOAT_EQ(ny, 1.0f);

    // The stock renderers (their classes: test_sprites.cpp).
    EXPECT_NE(r->base_sprite_list_renderer, nullptr);
    EXPECT_NE(r->filled_rect_renderer, nullptr);

    // The three probes include the bottom-left pixel and the top-right pixel (1279, 719), so the
    // clear is shown to cover the whole viewport.
    r->begin_frame();  // clears
    expect_rgb(gl_read_pixel(0, 0), kClear, "bottom-left");
    expect_rgb(gl_read_pixel(640, 360), kClear, "centre");
    expect_rgb(gl_read_pixel(1279, 719), kClear, "top-right");
    r->end_frame();
}

TEST(GLErrorName, NamesTheFourErrorsAndCallsTheRestUnknown) {
    const struct {
        unsigned code;
        const char* name;
    } cases[] = {
        {0x500, "GL_INVALID_ENUM"}, {0x501, "GL_INVALID_VALUE"}, {0x502, "GL_INVALID_OPERATION"},
        {0x503, "unknown"},         {0x504, "unknown"},          {0x505, "GL_OUT_OF_MEMORY"},
        {0x506, "unknown"},         {0x4ff, "unknown"},
    };
    for (const auto& c : cases) EXPECT_STREQ(gl_error_name(c.code), c.name) << std::hex << c.code;
}

TEST_F(GLTest, GlCheckReportsOneRealErrorAndCarriesOn) {
    const struct {
        const char* label;
        void (*provoke)();
        const char* expected;  // null: nothing is written
    } cases[] = {
        {"quiet", [] {}, nullptr},
        {"enum", [] { glEnable(0x1234); }, "WARNING: GL_ERROR: enum => GL_INVALID_ENUM\n\n"},
        {"value", [] { glLineWidth(-1.0f); }, "WARNING: GL_ERROR: value => GL_INVALID_VALUE\n\n"},
        {"underflow", [] { glPopMatrix(); }, "WARNING: GL_ERROR: underflow => unknown\n\n"},
    };
    for (const auto& c : cases) {
        // Each case raises its error before the capture starts. Only the output of gl_check_ is
        // compared: a line naming the label and the error, followed by a blank line.
        c.provoke();
        ::testing::internal::CaptureStderr();
        gl_check_(c.label);
        std::string out = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(out, c.expected ? c.expected : "") << c.label;
        // The GL error flag must be clear after the check. Otherwise a stale error would leak into
        // the next case.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << c.label << ": the check read the error";
    }
}

TEST_F(GLTest, BufferRingHandsOutThirtyNamesThenComesRound) {
    std::vector<unsigned> names;
    // Alternating between gl_bufinit and next_buffer shows that both draw from one ring, so
    // together they account for exactly GL_BUFFER_RING_SIZE names.
    for (int i = 0; i < GL_BUFFER_RING_SIZE; ++i) {
        GLMemory m;
        EXPECT_EQ(m.mapped, nullptr);
        EXPECT_EQ(m.buffer, 0u);
        // gl_bufinit and next_buffer advance the same ring.
        if (i % 2) {
            gl->renderer->gl_bufinit(&m);
            names.push_back(m.buffer);
        } else {
            names.push_back(next_buffer());
        }
    }
    // Every name must be nonzero and differ from every earlier one: one full lap never repeats a
    // name.
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_NE(names[i], 0u);
        for (size_t j = 0; j < i; ++j) EXPECT_NE(names[i], names[j]) << i << " " << j;
    }
    // After a full lap the ring starts again in the same order, names[0] and then names[1],
    // whichever of the two calls asks.
    EXPECT_EQ(next_buffer(), names[0]);
    GLMemory m;
    gl->renderer->gl_bufinit(&m);
    EXPECT_EQ(m.buffer, names[1]);
}

// A claim's storage outlives its draws only until the frame's end: then
// the ring lets it go, and the buffer is claimed afresh the next time.
TEST_F(GLTest, RingStorageIsLetGoAtTheFramesEnd) {
    // Reads a buffer's data-store size, then binds 0. That rebinding is why stream is bound again
    // before the release.
    auto stored = [](unsigned buffer) {
        GLint size = -1;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        return size;
    };
    GLMemory m;
    gl->renderer->gl_bufinit(&m);
    // A claim of 1 << 20 (1048576) bytes gives m.buffer a store of that size.
    ASSERT_NE(gl->renderer->gl_claim(&m, 1 << 20), nullptr);
    gl->renderer->gl_unclaim(&m);
    // This buffer is filled with glBufferData directly, without gl_claim, to show that the release
    // also reaches stores made outside a claim.
    const unsigned stream = next_buffer();
    glBindBuffer(GL_ARRAY_BUFFER, stream);
    glBufferData(GL_ARRAY_BUFFER, 4096, nullptr, GL_STREAM_DRAW);
    EXPECT_EQ(stored(m.buffer), 1 << 20);
    EXPECT_EQ(stored(stream), 4096);

    glBindBuffer(GL_ARRAY_BUFFER, stream);
    gl_release_stream_storage();
    GLint bound = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(GLuint(bound), stream) << "the binding is put back as it was";
    EXPECT_EQ(stored(m.buffer), 0);
    EXPECT_EQ(stored(stream), 0);

    // After the release, a 64-byte claim leaves a store of exactly 64 bytes rather than the
    // earlier 1 MiB.
    ASSERT_NE(gl->renderer->gl_claim(&m, 64), nullptr);
    gl->renderer->gl_unclaim(&m);
    EXPECT_EQ(stored(m.buffer), 64);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {
int counting_loader_calls = 0;
// Counts its calls and returns a Program that was never linked, so the cache can be tested without
// a GL context.
Program* counting_loader() {
    ++counting_loader_calls;
    return new Program();
}
}  // namespace

TEST(ProgramCache, BuildsEachLoaderOnce) {
    // The cache is keyed by loader. A second lookup with the same loader returns the same pointer
    // and does not call the loader again.
    Program* first = get_program(counting_loader);
    Program* second = get_program(counting_loader);
    EXPECT_EQ(counting_loader_calls, 1);
    EXPECT_EQ(first, second);
    // A fresh Program has id -1 and every uniform slot -1.
    EXPECT_EQ(first->id, -1);
    for (int slot = 0; slot < UNIFORM_SLOT_COUNT; ++slot) EXPECT_EQ(first->uniforms[slot], -1);
}

TEST_F(GLTest, EveryEngineProgramLinksWithItsAttributesAndUniforms) {
    struct Attrib {
        int location;
        const char* name;
    };
    const struct {
        const char* name;
        ProgramLoader loader;
        std::vector<Attrib> attribs;
        // The uniform slots that must be bound (0 or more). Every other slot must stay at -1.
        std::vector<int> slots;
    } cases[] = {
        {"standard", standard_program_loader, {{0, "vertex"}, {7, "tex_coord0"}}, {2, 0}},
        {"standard_color",
         standard_color_program_loader,
         {{0, "vertex"}, {7, "tex_coord0"}, {1, "color_coord0"}},
         {2, 0}},
        {"solid", solid_program_loader, {{0, "vertex"}}, {0, 1}},
        {"vertcolor", vertcolor_program_loader, {{0, "vertex"}, {3, "color"}}, {0}},
        {"vertcolortex",
         vertcolortex_program_loader,
         {{0, "vertex"}, {3, "color"}, {7, "tex_coord0"}},
         {0, 2}},
        {"p_es", p_es_program_loader, {{0, "vertex"}}, {0, 4, 2, 5, 6}},
        {"p_es2", p_es2_program_loader, {{0, "vertex"}, {7, "tex_coord0"}}, {0, 2}},
        {"pc_es2", pc_es2_program_loader, {{0, "vertex"}, {7, "tex_coord0"}, {3, "color"}}, {0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        Program* p = get_program(c.loader);
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_THAT(log, ::testing::Not(HasSubstr("GL_ERROR")));
        ASSERT_NE(p, nullptr);
        ASSERT_GT(p->id, 0);
        EXPECT_TRUE(glIsProgram(GLuint(p->id)));
        for (const Attrib& a : c.attribs)
            EXPECT_EQ(glGetAttribLocation(GLuint(p->id), a.name), a.location) << a.name;
        for (int slot = 0; slot < UNIFORM_SLOT_COUNT; ++slot) {
            bool bound = false;
            // A slot counts as bound when it appears in c.slots.
            for (int s : c.slots) bound = bound || s == slot;
            if (bound)
                EXPECT_GE(p->uniforms[slot], 0) << "slot " << slot;
            else
                EXPECT_EQ(p->uniforms[slot], -1) << "slot " << slot;
        }
        // use() both makes the program current in GL and records its id in
        // Program::current_program.
        p->use();
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ(current, p->id);
        EXPECT_EQ(Program::current_program, p->id);
    }
}

TEST_F(GLTest, ProgramUseSkipsTheSwitchWhenAlreadyCurrent) {
    Program* p = get_program(solid_program_loader);
    p->use();
    // Switch behind the cache's back: the next use() trusts the cache and
    // issues nothing, which is how redundant switches are saved.
    glUseProgram(0);
    p->use();
    GLint current = -1;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, 0);
    // Resetting the cached id forces the next use() to issue the switch again.
    Program::current_program = 0;
    p->use();
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(current, p->id);
}

TEST_F(GLTest, LinkShaderLogsEachFileItCompiles) {
    ::testing::internal::CaptureStderr();
    // Linking alone binds no uniforms, so every slot stays -1. The program does not come through
    // the cache, so the test deletes it.
    Program* p = renderer_link_shader("standard.vert", "solid.frag", ATTRIB_VERTEX, "vertex", ATTRIB_END);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log,
              "INFO: renderer_load_shader: standard.vert\n"
              "INFO: renderer_load_shader: solid.frag\n");
    ASSERT_GT(p->id, 0);
    for (int slot = 0; slot < UNIFORM_SLOT_COUNT; ++slot) EXPECT_EQ(p->uniforms[slot], -1);
    delete p;
}

using GLDeathTest = GLTest;

TEST_F(GLDeathTest, BrokenShaderIsFatalWithLogAndSource) {
    // EXPECT_EXIT runs the call in a child process. The expected output is the compile log
    // mentioning "nonsense", then ", ", then the shader source.
    EXPECT_EXIT(renderer_load_shader("void main() { gl_FragColor = nonsense; }\n", GL_FRAGMENT_SHADER),
                ExitedWithCode(1),
                "glCompileShader: .*nonsense.*, void main\\(\\) \\{ gl_FragColor = nonsense; \\}");
}

TEST_F(GLDeathTest, LinkFailureIsFatalWithTheLog) {
    std::string vert = write_temp_file("link_ok.vert",
                                       "attribute vec4 vertex;\n"
                                       "void main() { gl_Position = vertex; }\n");
    // Compiles on its own, but a program needs a main in every stage.
    std::string frag = write_temp_file("link_nomain.frag", "uniform vec4 color;\n");
    EXPECT_EXIT(renderer_link_shader(vert.c_str(), frag.c_str(), ATTRIB_VERTEX, "vertex", ATTRIB_END),
                ExitedWithCode(1), "glLinkProgram: .*main");
}

TEST_F(GLDeathTest, MissingShaderFileIsFatal) {
    // Shader names are looked up under zinder/engine_resources/, and the message gives that full
    // path.
    EXPECT_EXIT(renderer_link_shader("no_such_shader.vert", "solid.frag", ATTRIB_END), ExitedWithCode(1),
                "file zinder/engine_resources/no_such_shader.vert does not exist");
}

TEST_F(GLDeathTest, UniformTheShaderLacksIsFatal) {
    // solid.frag has no "scale" uniform. Its location comes back as -1, and binding it exits,
    // naming the uniform.
    Program* p = renderer_link_shader("standard.vert", "solid.frag", ATTRIB_VERTEX, "vertex", ATTRIB_END);
    EXPECT_EXIT(
        program_bind_uniforms(p, UNIFORM_MVP_MATRIX, "mvpMatrix", UNIFORM_SCALE, "scale", UNIFORM_END),
        ExitedWithCode(1), "glGetUniformLocation: scale error -1");
}

TEST(ProgramDeathTest, ReadingAnUnboundSlotIsFatal) {
    // A default Program has every slot at -1, so reading slot 3 exits.
    Program p;
    EXPECT_EXIT(p.uniform(3), ExitedWithCode(1), "uniform 3 is not defined");  // slot 3 names none
}

namespace {
// Has glMapBuffer's signature but always returns null, which sends gl_claim down its
// scratch-memory path.
void* GLAPIENTRY refuse_map(GLenum, GLenum) { return nullptr; }
}  // namespace

// A red rectangle drawn through a claimed buffer, once mapped and once with
// mapping refused (GLEW's entry point swapped for one that returns null), in
// which case the claim hands out scratch memory and the draw still happens.
// Exact colours: flat opaque red over an opaque clear, no blending maths.
TEST_F(GLTest, ClaimedBufferDrawsWhetherOrNotItCanBeMapped) {
    Renderer* r = gl->renderer;
    Program* solid = get_program(solid_program_loader);
    for (bool refuse : {false, true}) {
        SCOPED_TRACE(refuse ? "mapping refused" : "mapped");
        // The real entry point is kept and put back at the end of each pass, so later tests map
        // normally.
        PFNGLMAPBUFFERPROC real_map = glMapBuffer;
        if (refuse) __glewMapBuffer = refuse_map;

        GLMemory probe;
        r->gl_bufinit(&probe);
        void* out = r->gl_claim(&probe, 64);
        EXPECT_NE(out, nullptr);
        // The claim hands out probe.mapped in both passes. The scratch flag is set only when
        // mapping was refused.
        EXPECT_EQ(out, probe.mapped);
        EXPECT_EQ(probe.size, 64u);
        EXPECT_EQ(probe.scratch, refuse);
        r->gl_unclaim(&probe);
        EXPECT_EQ(probe.mapped, nullptr);
        r->gl_unclaim(&probe);  // nothing claimed: no-op

        r->begin_frame();
        solid->use();
        glUniform4f(solid->uniform(UNIFORM_COLOR), 1.0f, 0.0f, 0.0f, 1.0f);
        // The rectangle spans x 10 to 30 and y 10 to 20. (20, 15) is in its middle, (11, 19) is
        // near its top-left corner, and (5, 15) and (20, 25) lie just outside it.
        draw_rect(r, solid, 10, 10, 30, 20);
        expect_rgb(gl_read_pixel(20, 15), {255, 0, 0, 255}, "inside");
        expect_rgb(gl_read_pixel(11, 19), {255, 0, 0, 255}, "inside corner");
        expect_rgb(gl_read_pixel(5, 15), kClear, "left of it");
        expect_rgb(gl_read_pixel(20, 25), kClear, "above it");
        r->end_frame();

        __glewMapBuffer = real_map;
    }
    // Neither pass, mapped or on scratch memory, leaves a GL error behind.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
