// Images: a picture file decoded (render/image_decode.h: PNG, JPEG, BMP or
// TGA, no larger than the largest texture) into a record of the image pool,
// listed newest first in Zinder::images. Its texture's upload and release
// are render commands, so they run on the render side in command order.
#pragma once

#include <cstddef>

#include "core/zinder.h"

class Texture;

// One decoded image and its texture.
struct ImageResource_ {
    DLLNode_ node;  // first: a node pointer is the record pointer
    int width;
    int height;
    Texture* texture;
    int channels;
    unsigned char* pixels;  // released by the render side after upload
};

// Decodes `path` and queues its upload. Null when the file cannot be
// loaded, with "failed to load <path>: <reason>" written into `error`.
ImageResource_* image_try_load(const char* path, char* error, size_t error_size);
// The same, but a file that cannot be loaded stops the program with that message.
ImageResource_* image_load(const char* path);
// An image record for pixels composed in memory (from image_pixels_alloc;
// the record takes them over), its upload queued like a loaded one's.
ImageResource_* image_from_pixels(int width, int height, int channels, unsigned char* pixels);
// Queues the release of the texture and returns the record to the pool.
void image_free(ImageResource_* image);
// Frees every loaded image.
void images_free();
