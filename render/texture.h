// Texture: a GL texture name with a one-entry bind cache. Every texture bind
// in the engine goes through Texture, so current_texture always names what
// is bound to GL_TEXTURE_2D and redundant binds can be skipped.
#pragma once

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
