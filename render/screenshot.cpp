// Screenshots: glReadPixels into a buffer, stb_image_write to PNG.
#include "render/screenshot.h"

#include <GL/glew.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

bool screenshot_write_png(const char* path, int width, int height, char* error, size_t error_size) {
    std::vector<unsigned char> pixels(size_t(width) * size_t(height) * 3);
    // Pack alignment 1 keeps the rows unpadded, matching the width * 3 stride the writer is given.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows start at the bottom; a PNG's at the top.
    stbi_flip_vertically_on_write(1);
    // Cleared so that a nonzero errno after a failed write comes from this write; otherwise the
    // generic reason is used.
    errno = 0;
    const int written = stbi_write_png(path, width, height, 3, pixels.data(), width * 3);
    // The flip setting is global to the writer, so it is turned off again for later writes.
    stbi_flip_vertically_on_write(0);
    if (!written) {
        snprintf(error, error_size, "cannot write the screenshot %s: %s", path,
                 errno ? strerror(errno) : "the PNG writer failed");
        return false;
    }
    return true;
}
