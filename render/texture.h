// Texture: a GL texture name with a one-entry bind cache. Every texture bind
// in the engine goes through Texture, so current_texture always names what
// is bound to GL_TEXTURE_2D and redundant binds can be skipped.
#pragma once

struct ImageResource_;

class Texture {
public:
    unsigned id = 0;  // GL texture name; 0: none yet

    // GL name last bound through bind()/unbind(); 0 at start.
    static unsigned current_texture;

    Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    // Deletes the GL texture (unbinding first) when there is one.
    ~Texture();

    // Binds this texture unless it is already the bound one.
    void bind();
    // Binds texture 0.
    static void unbind();
};

// Image loading's GL side (render/image.h): an empty texture record (no GL
// name yet), and the render commands that upload a decoded image into its
// texture and release a texture.
Texture* texture_make_empty();
void renderer_finish_image_load(void* image_resource);
void renderer_finish_image_free(void* texture);

// A texture filled a band of rows at a time (the glyph pages of fonts
// loaded from font files): queues, in the open render frame, an upload of
// rows [y, y + rows) of a `width` x `height` RGBA picture whose first row is
// at t = 0. The rows are copied into the frame now, so the caller may go on
// changing its pixels; the first upload makes the GL texture, sampled
// nearest, with the rest of it transparent.
void texture_queue_rows(Texture* texture, int width, int height, int y, int rows, const unsigned char* rgba);
// Queues the release of a texture made that way (or any texture record).
void texture_queue_free(Texture* texture);
