// Images: a picture file decoded with stb_image into a record of the
// engine's image pool (Zinder::image_pool, listed newest first in
// Zinder::images). Its texture's upload and release are render commands,
// so they run on the render side in command order.
#pragma once

#include "core/zinder.h"

// Decodes `path` and queues its upload; fatal when the file does not decode.
ImageResource_* image_load(const char* path);
// Queues the release of the texture and returns the record to the pool.
void image_free(ImageResource_* image);
// Frees every loaded image.
void images_free();
