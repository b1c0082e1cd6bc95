// Texture, and the render-side halves of image loading and freeing: the
// upload of a decoded image and the release of its texture.
#include "render/texture.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/renderer.h"
#include "core/zinder.h"
#include "render/image.h"
#include "render/image_decode.h"

unsigned Texture::current_texture = 0;

Texture::~Texture() {
    if (id == 0) return;
    unbind();
    GLuint name = id;
    glDeleteTextures(1, &name);
}

void Texture::bind() {
    if (id == current_texture) return;
    glBindTexture(GL_TEXTURE_2D, id);
    current_texture = id;
}

void Texture::unbind() {
    glBindTexture(GL_TEXTURE_2D, 0);
    current_texture = 0;
}

Texture* texture_make_empty() { return new Texture(); }

// The GL format matching a decoded pixel layout. One- and two-channel
// images stay what they are: grey samples as (L, L, L, 1) and grey with
// alpha as (L, L, L, A), so shaders see them like any other texture.
static GLenum format_for_channels(int channels) {
    switch (channels) {
        case 1:
            return GL_LUMINANCE;
        case 2:
            return GL_LUMINANCE_ALPHA;
        case 3:
            return GL_RGB;
        default:
            return GL_RGBA;
    }
}

// Gives `texture` a new GL name, bound, clamped at its edges and sampled
// nearest, as every picture the engine draws is.
static void gen_texture(Texture* texture) {
    GLuint name = 0;
    glGenTextures(1, &name);
    texture->id = name;
    texture->bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void renderer_finish_image_load(void* arg) {
    ImageResource_* image = static_cast<ImageResource_*>(arg);
    fprintf(stderr, "INFO: finish image load\n");

    Texture* texture = image->texture;
    gen_texture(texture);

    // The decoder's rows are tightly packed (width x channels bytes, no
    // padding), while GL expects each row to start on a 4-byte boundary by
    // default; a row length that is not a multiple of 4 would shear the
    // picture. Byte alignment reads the rows as they are.
    GLint saved_alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved_alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows in file order: the first row lands at t = 0.
    GLenum format = format_for_channels(image->channels);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), image->width, image->height, 0, format, GL_UNSIGNED_BYTE,
                 image->pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, saved_alignment);

    image_pixels_free(image->pixels);
    image->pixels = nullptr;
}

void renderer_finish_image_free(void* texture) { delete static_cast<Texture*>(texture); }

namespace {

// One band of rows, followed in the frame arena by its pixels.
struct RowUpload {
    Texture* texture;
    int width, height, y, rows;
};

void make_texture(Texture* texture, int width, int height) {
    gen_texture(texture);
    // Transparent to begin with: texels no upload reached read as nothing.
    std::vector<unsigned char> clear(size_t(width) * size_t(height) * 4, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, clear.data());
}

void finish_row_upload(void* arg) {
    const RowUpload* u = static_cast<const RowUpload*>(arg);
    if (u->texture->id == 0) make_texture(u->texture, u->width, u->height);
    u->texture->bind();
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, u->y, u->width, u->rows, GL_RGBA, GL_UNSIGNED_BYTE, u + 1);
}

}  // namespace

void texture_queue_rows(Texture* texture, int width, int height, int y, int rows, const unsigned char* rgba) {
    Renderer* r = ZINDER->renderer;
    const size_t bytes = size_t(width) * size_t(rows) * 4;
    RowUpload* u = static_cast<RowUpload*>(r->alloc(unsigned(sizeof(RowUpload) + bytes)));
    *u = RowUpload{texture, width, height, y, rows};
    memcpy(u + 1, rgba + size_t(y) * size_t(width) * 4, bytes);
    r->enqueue(finish_row_upload, u);
}

void texture_queue_free(Texture* texture) { ZINDER->renderer->enqueue(renderer_finish_image_free, texture); }
