// Replacing an image's pixels in place: decode, compare sizes, upload.
#include "render/image_reload.h"

#include <GL/glew.h>

#include <cstdio>

#include "render/image.h"
#include "render/image_decode.h"
#include "render/texture.h"

// The texture keeps its GL name and the image keeps its width and height; only `channels` and the
// texture's pixels change. On a decode failure `image_decode_file` has already written the
// message.
bool image_replace_pixels(ImageResource_* image, const char* path, char* error, size_t error_size) {
    DecodedImage decoded;
    if (!image_decode_file(path, &decoded, error, error_size)) return false;
    if (decoded.width != image->width || decoded.height != image->height) {
        snprintf(error, error_size, "%s is now %d x %d pixels, not %d x %d", path, decoded.width, decoded.height,
                 image->width, image->height);
        image_pixels_free(decoded.pixels);
        return false;
    }
    // The internal format matches the upload format, so a two-channel picture becomes a
    // grey-and-alpha texture; any other count falls to GL_LUMINANCE.
    const GLenum format = decoded.channels == 4   ? GL_RGBA
                          : decoded.channels == 3 ? GL_RGB
                          : decoded.channels == 2 ? GL_LUMINANCE_ALPHA
                                                  : GL_LUMINANCE;
    image->channels = decoded.channels;
    image->texture->bind();
    // Decoded rows have no padding; at the default alignment of 4, a 5-pixel RGB row of 15 bytes
    // would be read as 16, shearing every row. The old value is put back afterwards.
    GLint saved_alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &saved_alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), decoded.width, decoded.height, 0, format, GL_UNSIGNED_BYTE,
                 decoded.pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, saved_alignment);
    image_pixels_free(decoded.pixels);
    return true;
}
