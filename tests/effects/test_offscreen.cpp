// The compositor through a running game: textures and framebuffers made by
// a script, drawn into and then onto the window, read back pixel by pixel
// (2 levels of tolerance per channel; points well inside each area). The
// test renderer runs every queued call at once, in call order.
#include <GL/glew.h>

#include "support/gl_game_test.h"
#include "effects/compositor.h"
#include "render/texture.h"

namespace {

const Rgb kRed = {255, 0, 0};
const Rgb kBlue = {0, 0, 255};
const Rgb kBlack = {0, 0, 0};

class CompositorTest : public GLGameTest {
protected:
    void SetUp() override {
        GLGameTest::SetUp();
        if (HasFatalFailure()) return;
        start(
            "function game_init()\n"
            "  comp = game:create_object('Compositor')\n"
            "  screen = comp:transform_create()\n"
            "  screen:orthographic_proj(0, 1280, 0, 720, -1, 1)\n"
            "  unit = comp:transform_create()\n"
            "end\n");
    }
    std::array<int, 4> viewport() {
        std::array<int, 4> v{};
        glGetIntegerv(GL_VIEWPORT, v.data());
        return v;
    }
};

TEST_F(CompositorTest, AFramebufferIsDrawnIntoAndThenOntoTheWindow) {
    // Made and used in one frame: each set-up runs before the calls after it.
    ok("red = comp:texture_create(8, 8, 9728)\n"
       "local red_fb = comp:frame_buffer_create(red)\n"
       "comp:frame_buffer_bind(red_fb)\n"
       "comp:clear_with_color({1, 0, 0, 1})\n"
       "tex = comp:texture_create(64, 32, 9728)\n"
       "fb = comp:frame_buffer_create(tex)\n"
       "comp:frame_buffer_bind(fb)\n"
       "comp:clear_with_color({0, 0, 1, 1})\n"
       "comp:transform_set(unit)\n"
       // The bottom-left quarter of the framebuffer, in its own unit square.
       "comp:textured_quad({-1, -1, 0, 0}, {1, 1, 1, 1}, red)\n"
       "comp:frame_buffer_bind(nil)\n"
       "comp:transform_set(screen)\n"
       "comp:textured_quad({100, 100, 164, 132}, {1, 1, 1, 1}, tex)\n"
       "comp:textured_quad({300, 100, 364, 132}, {0, 1, 1, 1}, tex)\n");
    EXPECT_PIXEL(110, 105, kRed);  // texture (0, 0) at the quad's bottom-left
    EXPECT_PIXEL(110, 127, kBlue);
    EXPECT_PIXEL(150, 105, kBlue);
    EXPECT_PIXEL(160, 128, kBlue);  // texture (1, 1) at (max x, max y)
    EXPECT_PIXEL(170, 110, kBackground);
    EXPECT_PIXEL(310, 105, kBlack);  // the colour multiplies the texture
    EXPECT_PIXEL(350, 120, kBlue);
}

TEST_F(CompositorTest, BindingSetsTheViewportToTheTargetsSize) {
    ok("big = comp:frame_buffer_create(comp:texture_create(256, 128, 9729))");
    ok("comp:frame_buffer_bind(big)");
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 256, 128}));
    ok("comp:frame_buffer_bind(nil)");
    EXPECT_EQ(viewport(), (std::array<int, 4>{0, 0, 1280, 720}));
}

TEST_F(CompositorTest, TheLastReferenceGoingReleasesTheGLObjects) {
    ok("fb = comp:frame_buffer_create(comp:texture_create(16, 16, 9728))\n"
       "collectgarbage()\n"
       "assert(fb:color_buffer():width() == 16)\n");
    FrameBuffer* fb = global_object<FrameBuffer>("fb");
    GLuint framebuffer = fb->framebuffer;
    GLuint texture = fb->color_buffer->texture->id;
    EXPECT_TRUE(glIsFramebuffer(framebuffer));
    EXPECT_TRUE(glIsTexture(texture));  // the framebuffer keeps its texture
    ok("fb = nil\ncollectgarbage()\ncollectgarbage()");
    EXPECT_FALSE(glIsFramebuffer(framebuffer));
    EXPECT_FALSE(glIsTexture(texture));
}

TEST_F(CompositorTest, RefusedRequestsAreScriptErrors) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"game:create_object('FrameBuffer')", "default FrameBuffer constructor is not valid"},
        {"game:create_object('TextureObject')", "made by Compositor:texture_create"},
        {"comp:texture_create(0, 16, 9728)", "1 to 8192 pixels"},
        {"comp:texture_create(16, 100000, 9728)", "1 to 8192 pixels"},
        {"comp:frame_buffer_create(nil)", "needs a TextureObject"},
        {"comp:frame_buffer_create(comp)", "TextureObject"},
    };
    for (const auto& c : cases) {
        std::string error = run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
}

}  // namespace
