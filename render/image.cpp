// Image cache: decode with stb_image, keep the record in the image pool and
// queue the texture upload (and later its release) on the renderer.
#include <stb/stb_image.h>

#include "core/fail.h"
#include "core/renderer.h"
#include "core/zinder.h"

ImageResource_* Zinder::image_load(const char* path) {
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(path, &width, &height, &channels, 0);
    if (!pixels) fail_exit("failed to load %s\n", path);

    ImageResource_* image = static_cast<ImageResource_*>(image_pool->alloc());
    image->node = DLLNode_{};
    image->width = width;
    image->height = height;
    image->channels = channels;
    image->pixels = pixels;
    images.add_head_node(&image->node);
    image->texture = texture_make_empty();
    renderer->enqueue(renderer_finish_image_load, image);
    return image;
}

void Zinder::image_free(ImageResource_* image) {
    renderer->enqueue(renderer_finish_image_free, image->texture);
    images.remove_node(&image->node);
    image_pool->free(image);
}

void Zinder::images_free() {
    while (images.head) image_free(reinterpret_cast<ImageResource_*>(images.head));
}
