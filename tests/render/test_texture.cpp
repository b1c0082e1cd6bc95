// Textures and image upload on a real context: images of every channel
// count go through image_load, are drawn magnified with the sprite
// program and read back texel by texel; the bind cache; freeing.
#include <GL/glew.h>
#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/zinder.h"
#include "render/gl_draw.h"
#include "render/image.h"
#include "render/texture.h"
#include "support/gl_fixture.h"

using ::testing::ExitedWithCode;

namespace {

const int kClear[3] = {240, 240, 225};

// A picture where every texel of every channel differs from its
// neighbours, so a sheared or flipped upload cannot go unseen. Alpha (the
// last channel of 2- and 4-channel images) cycles through opaque, half and
// clear.
int texel_value(int x, int y, int c, int channels) {
    bool alpha = (channels == 2 || channels == 4) && c == channels - 1;
    if (alpha) {
        const int cycle[3] = {255, 128, 0};
        return cycle[(x + 2 * y) % 3];
    }
    return (37 * x + 71 * y + 50 * c + 13) % 256;
}

std::string write_png(const char* name, int w, int h, int channels) {
    std::vector<unsigned char> pixels(size_t(w * h * channels));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c)
                pixels[size_t((y * w + x) * channels + c)] =
                    static_cast<unsigned char>(texel_value(x, y, c, channels));
    std::string path = ::testing::TempDir() + name;
    EXPECT_NE(stbi_write_png(path.c_str(), w, h, channels, pixels.data(), w * channels), 0);
    return path;
}

// What the screen shows for texel (x, y): grey spreads to all three
// colours, and alpha blends over the clear colour.
void expected_rgb(int x, int y, int channels, int out[3], int* alpha) {
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
        int source_channel = channels <= 2 ? 0 : c;
        rgb[c] = texel_value(x, y, source_channel, channels);
    }
    *alpha = (channels == 2 || channels == 4) ? texel_value(x, y, channels - 1, channels) : 255;
    for (int c = 0; c < 3; ++c) out[c] = (rgb[c] * *alpha + kClear[c] * (255 - *alpha) + 127) / 255;
}

}  // namespace

struct ImageCase {
    const char* file;
    int width, height, channels;
    GLint internal_format;
};

// Each image is drawn with every texel 4x4 pixels, its first row at the top.
// Opaque texels must come back exactly (nearest sampling, 8-bit texture into
// an 8-bit framebuffer); blended ones may differ by 2 for the rounding of
// the software blender.
TEST_F(GLTest, ImagesOfEveryChannelCountUploadAndDrawTexelForTexel) {
    const ImageCase cases[] = {
        {"grey.png", 3, 2, 1, GL_LUMINANCE},
        {"grey_alpha.png", 3, 3, 2, GL_LUMINANCE_ALPHA},
        {"rgb.png", 4, 2, 3, GL_RGB},
        // 15-byte rows: read with GL's default 4-byte row alignment this
        // image would come out sheared from its second row on.
        {"rgb_odd_width.png", 5, 3, 3, GL_RGB},
        {"rgba.png", 3, 3, 4, GL_RGBA},
    };
    Renderer* r = gl->renderer;
    Program* standard = get_program(standard_program_loader);
    const int scale = 4, left = 8, bottom = 8;

    for (const ImageCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = write_png(c.file, c.width, c.height, c.channels);
        ::testing::internal::CaptureStderr();
        ImageResource_* image = image_load(path.c_str());
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(log, "INFO: finish image load\n");

        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->channels, c.channels);
        EXPECT_EQ(image->pixels, nullptr) << "pixels are released after upload";
        ASSERT_NE(image->texture, nullptr);
        GLuint id = image->texture->id;
        ASSERT_NE(id, 0u);
        EXPECT_EQ(Texture::current_texture, id);

        GLint format = 0, filter = 0, wrap = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
        EXPECT_EQ(format, c.internal_format);
        EXPECT_EQ(filter, GL_NEAREST);
        EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);
        GLint alignment = 0;
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
        EXPECT_EQ(alignment, 4) << "the upload restores the unpack alignment";

        r->begin_frame();
        image->texture->bind();
        // t = 0 (the file's first row) at the top edge.
        TexWindow whole = {0.0f, 1.0f, 1.0f, 0.0f};
        draw_rect(r, standard, left, bottom, left + c.width * scale, bottom + c.height * scale, &whole);
        for (int y = 0; y < c.height; ++y) {
            for (int x = 0; x < c.width; ++x) {
                int want[3], alpha;
                expected_rgb(x, y, c.channels, want, &alpha);
                int px = left + x * scale + scale / 2;
                int py = bottom + (c.height - 1 - y) * scale + scale / 2;
                Rgba got = gl_read_pixel(px, py);
                int tolerance = alpha == 255 || alpha == 0 ? 0 : 2;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(got[k], want[k], tolerance)
                        << "texel (" << x << ", " << y << ") channel " << k;
            }
        }
        r->end_frame();

        image_free(image);
        EXPECT_FALSE(glIsTexture(id)) << "freeing the image deletes its texture";
        EXPECT_EQ(Texture::current_texture, 0u);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTest, TextureBindSkipsTheBindWhenAlreadyBound) {
    Texture t;
    glGenTextures(1, &t.id);
    t.bind();
    EXPECT_EQ(Texture::current_texture, t.id);
    // Unbind behind the cache's back: bind() trusts the cache and issues
    // no second glBindTexture.
    glBindTexture(GL_TEXTURE_2D, 0);
    t.bind();
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, 0);

    Texture::unbind();
    EXPECT_EQ(Texture::current_texture, 0u);
    t.bind();
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), t.id);
}

TEST_F(GLTest, FreeingAnEmptyOrNullTextureIsHarmless) {
    renderer_finish_image_free(nullptr);
    Texture* empty = texture_make_empty();
    EXPECT_EQ(empty->id, 0u);
    renderer_finish_image_free(empty);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLTest, ImagesFreeReleasesEveryLoadedImage) {
    std::string path = write_png("free_all.png", 2, 2, 3);
    ::testing::internal::CaptureStderr();
    GLuint a = image_load(path.c_str())->texture->id;
    GLuint b = image_load(path.c_str())->texture->id;
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(glIsTexture(a));
    EXPECT_TRUE(glIsTexture(b));
    images_free();
    EXPECT_EQ(ZINDER->images.head, nullptr);
    EXPECT_FALSE(glIsTexture(a));
    EXPECT_FALSE(glIsTexture(b));
}

// The fatal form stops with the reason the non-fatal form reports.
TEST_F(GLTest, UndecodableImageIsFatal) {
    std::string path = ::testing::TempDir() + "not_an_image.png";
    FILE* f = fopen(path.c_str(), "wb");
    fputs("plain text", f);
    fclose(f);
    EXPECT_EXIT(image_load(path.c_str()), ExitedWithCode(1),
                "failed to load .*not_an_image.png: unsupported image format\n");
    EXPECT_EXIT(image_load("/no/such/image.png"), ExitedWithCode(1),
                "failed to load /no/such/image.png: No such file or directory\n");
}
