// Offscreen rendering for scripts: textures, framebuffers that draw into
// them, clearing the current target, replacing the view-projection matrix
// and drawing a texture as a coloured quad.
//
// Every GL operation runs on the render side in command order: the
// Compositor's drawing methods are frame-bound (queued as deferred calls);
// texture_create / frame_buffer_create return their object at once but
// queue its GL set-up, and texture_init / frame_buffer_init check their
// arguments at once (a script error for anything GL would refuse) and
// queue the GL work. So a texture made and then given
// to a framebuffer in the same script is initialised before the
// framebuffer that uses it, and a bind queued before a clear applies to it.
//
// TextureObject and FrameBuffer are owned by their script references
// (they are handed over with a count of 0). When the last reference goes,
// the GL side is released by a queued command, so everything queued before
// it may still use the object; a framebuffer gives up its texture at once.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/matrix.h"
#include "core/ref.h"
#include "core/rect.h"
#include "script/ooc.h"

class Texture;
class Game;
class TextureObject;
class FrameBuffer;

class Compositor : public Object {
    ZREFLECTED
    using Owner = Game;
    explicit Compositor(Game*) {}

    // Render side (queued when called from scripts).
    // Clears the current target; the clear colour of later frames stays.
    void clear_with_color(Color c);
    void transform_set(Matrix44* m);
    // GL storage for the texture; sizes and filter checked by the caller.
    void texture_storage(TextureObject* texture, int width, int height, int filter);
    // Attaches the colour buffer; a framebuffer GL calls incomplete is
    // reported with a warning and left unset, so binding it draws to the
    // window.
    void frame_buffer_attach(FrameBuffer* fb);
    // Null binds the window back, with a viewport of the window's size.
    void frame_buffer_bind(FrameBuffer* fb);
    void textured_quad(Rect_ rect, Color c, TextureObject* texture);

    // Calling side: the object at once, its GL set-up queued.
    Matrix44* transform_create();
    // Width and height from 1 to the largest texture (8192, or GL's own
    // limit when smaller); filter GL_NEAREST 9728 or GL_LINEAR 9729. Other
    // values are script errors, raised before anything reaches GL.
    TextureObject* texture_create(int width, int height, int filter);
    FrameBuffer* frame_buffer_create(TextureObject* texture);
    // Checked like texture_create, then the storage is queued; nil does
    // nothing.
    void texture_init(TextureObject* texture, int width, int height, int filter);
    // A framebuffer without a colour buffer is a script error; the attach
    // is queued. nil does nothing.
    void frame_buffer_init(FrameBuffer* fb);
};

class TextureObject : public Object {
    ZREFLECTED
    Texture* texture;
    int32_t width;
    int32_t height;

    // Only texture_create makes texture objects; creation by name is a
    // script error.
    TextureObject(Texture* texture, int width, int height);
    void destroy() override;
    // Render side: deletes the GL texture and the object.
    void deferred_destroy();

private:
    ~TextureObject() override;
};

class FrameBuffer : public Object {
    ZREFLECTED
    Ref<TextureObject> color_buffer;
    uint32_t framebuffer = 0;  // GL name; 0 until initialised

    // Only frame_buffer_create makes framebuffers; creation by name is a
    // script error ("default FrameBuffer constructor is not valid").
    explicit FrameBuffer(TextureObject* texture);
    TextureObject* get_color_buffer() const { return color_buffer.get(); }
    void set_color_buffer(TextureObject* texture) { color_buffer.reset(texture); }
    void destroy() override;
    // Render side: deletes the GL framebuffer and the object.
    void deferred_destroy();

private:
    ~FrameBuffer() override;
};
