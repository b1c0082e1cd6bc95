// Image cache: decode with stb_image, keep the record in the image pool and
// queue the texture upload (and later its release) on the renderer.
#include <stb/stb_image.h>

#include "render/image.h"

#include "core/fail.h"
#include "core/renderer.h"
#include "render/texture.h"

ImageResource_* image_load(const char* path) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path, &width, &height, &channels, 0);
    if (!pixels) fail_exit("failed to load %s\n", path);

    Zinder* engine = ZINDER;
    ImageResource_* image = static_cast<ImageResource_*>(engine->image_pool->alloc());
    image->node = DLLNode_{};
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->pixels = pixels;
    engine->images.add_head_node(&image->node);
    image->texture = texture_make_empty();
    engine->renderer->enqueue(renderer_finish_image_load, image);
    return image;
}

void image_free(ImageResource_* image) {
    Zinder* engine = ZINDER;
    engine->renderer->enqueue(renderer_finish_image_free, image->texture);
    engine->images.remove_node(&image->node);
    engine->image_pool->free(image);
}

void images_free() {
    while (ZINDER->images.head) image_free(reinterpret_cast<ImageResource_*>(ZINDER->images.head));
}
