// Image cache: decode (render/image_decode.h), keep the record in the image
// pool and queue the texture upload (and later its release) on the renderer.
#include "render/image.h"

#include "core/fail.h"
#include "core/renderer.h"
#include "render/image_decode.h"
#include "render/texture.h"

namespace {

// The image records, made with the first load and kept for the whole run
// like the engine's other pools.
FixedAllocator& image_pool() {
    static FixedAllocator* pool = new FixedAllocator(sizeof(ImageResource_), 40, "image_resource");
    return *pool;
}

}  // namespace

ImageResource_* image_try_load(const char* path, char* error, size_t error_size) {
    DecodedImage decoded;
    if (!image_decode_file(path, &decoded, error, error_size)) return nullptr;
    return image_from_pixels(decoded.width, decoded.height, decoded.channels, decoded.pixels);
}

ImageResource_* image_from_pixels(int width, int height, int channels, unsigned char* pixels) {
    Zinder* engine = ZINDER;
    ImageResource_* image = static_cast<ImageResource_*>(image_pool().alloc());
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

ImageResource_* image_load(const char* path) {
    char error[512];
    ImageResource_* image = image_try_load(path, error, sizeof(error));
    if (!image) fail_exit("%s", error);
    return image;
}

void image_free(ImageResource_* image) {
    Zinder* engine = ZINDER;
    engine->renderer->enqueue(renderer_finish_image_free, image->texture);
    engine->images.remove_node(&image->node);
    image_pool().free(image);
}

void images_free() {
    while (ZINDER->images.head) image_free(reinterpret_cast<ImageResource_*>(ZINDER->images.head));
}
