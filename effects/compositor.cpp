// The compositor's calling side (object creation, queuing) and render side
// (the GL work of each queued call).
#include "effects/compositor.h"

#include <cstdio>
#include <utility>

#include "core/renderer.h"
#include "core/script_error.h"
#include "core/zinder.h"
#include "render/gl_ops.h"
#include "render/image_decode.h"
#include "render/texture.h"
#include "render/zinder_gl.h"
#include "world/game.h"

namespace {

constexpr int kLargestTexture = 8192;
constexpr int kNearest = 0x2600;  // GL_NEAREST
constexpr int kLinear = 0x2601;   // GL_LINEAR

// The largest side a compositor texture may have: GL's own limit when it
// is smaller than 8192.
int largest_texture() {
    const int gl = image_max_size();
    return gl > 0 && gl < kLargestTexture ? gl : kLargestTexture;
}

// Sizes and filter GL would refuse (or, for sizes past the driver's limit,
// crash on) are the script's mistake, reported before anything is queued.
void check_texture(const char* method, int width, int height, int filter) {
    const int largest = largest_texture();
    if (width < 1 || width > largest || height < 1 || height > largest)
        script_error("%s: a texture is 1 to %d pixels each way, not %d x %d", method, largest, width, height);
    if (filter != kNearest && filter != kLinear)
        script_error("%s: filter must be %d (nearest) or %d (linear), not %d", method, kNearest, kLinear,
                     filter);
}

// Deferred calls need a frame to be queued in; scripts run inside one.
void check_frame(const char* method) {
    if (!ZINDER || !ZINDER->renderer || !ZINDER->renderer->current_arena)
        script_error("%s needs an open render frame", method);
}

// Queues the object's render-side release, or releases it at once when no
// frame is open to queue it in (the game being taken down).
template <auto Destroy, class T>
void queue_destroy(T* obj) {
    if (ZINDER && ZINDER->renderer && ZINDER->renderer->current_arena)
        zs::defer<Destroy>(obj);
    else
        (obj->*Destroy)();
}

}  // namespace

// ---- Compositor: render side ----------------------------------------------------

// The window's own clear colour (the frame's background) is put back
// afterwards: clearing a framebuffer must not repaint every later frame.
void Compositor::clear_with_color(Color c) { gl_clear_to(c); }

void Compositor::transform_set(Matrix44* m) {
    if (m) ZINDER->renderer->transform = *m;
}

void Compositor::texture_storage(TextureObject* t, int width, int height, int filter) {
    if (!t) return;
    gl_texture_storage(t->texture, width, height, filter);
    gl_check_("texture_init");
}

void Compositor::frame_buffer_attach(FrameBuffer* fb) {
    if (!fb) return;
    const Texture* color = fb->color_buffer ? fb->color_buffer->texture : nullptr;
    const char* fault = gl_framebuffer_attach(&fb->framebuffer, color);
    if (!fault) return;
    // Too late for a script error: the call was checked when queued, and
    // GL refused it anyway. Drawing meant for it goes to the window.
    fprintf(stderr, "WARNING: frame buffer is not complete (%s); binding it draws to the window\n", fault);
    gl_framebuffer_delete(fb->framebuffer);
    fb->framebuffer = 0;
}

void Compositor::frame_buffer_bind(FrameBuffer* fb) {
    Renderer* r = ZINDER->renderer;
    if (fb && fb->framebuffer) {
        gl_bind_framebuffer(fb->framebuffer);
        // Scripts may write the sizes; GL refuses a negative viewport.
        int w = fb->color_buffer ? fb->color_buffer->width : 0;
        int h = fb->color_buffer ? fb->color_buffer->height : 0;
        gl_viewport(0, 0, w > 0 ? w : 0, h > 0 ? h : 0);
    } else {
        // A framebuffer whose set-up never ran has nothing to draw into:
        // drawing stays on the window.
        gl_bind_framebuffer(0);
        gl_viewport(0, 0, int(r->width), int(r->height));
    }
}

void Compositor::textured_quad(Rect_ rect, Color c, TextureObject* texture) {
    if (!texture) return;
    static Program* program = nullptr;
    if (!program) program = get_program(standard_color_program_loader);
    program->use();
    const float corners[4][2] = {
        {rect.minx, rect.miny}, {rect.maxx, rect.miny}, {rect.maxx, rect.maxy}, {rect.minx, rect.maxy}};
    const float texcoords[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const Color colors[4] = {c, c, c, c};
    texture->texture->bind();
    gl_uniform_int(program, UNIFORM_TEXTURE_UNIT0, 0);
    gl_uniform_matrix(program, UNIFORM_MVP_MATRIX, ZINDER->renderer->transform);
    gl_draw_tinted_quad(corners, texcoords, colors);
}

// ---- Compositor: calling side ----------------------------------------------------

Matrix44* Compositor::transform_create() {
    Matrix44* m = new Matrix44();
    m->identity();
    m->refcount = 0;
    return m;
}

TextureObject* Compositor::texture_create(int width, int height, int filter) {
    check_texture("texture_create", width, height, filter);
    check_frame("texture_create");
    TextureObject* t = new TextureObject(texture_make_empty(), width, height);
    zs::defer<&Compositor::texture_storage>(this, t, width, height, filter);
    return t;
}

FrameBuffer* Compositor::frame_buffer_create(TextureObject* texture) {
    if (!texture) script_error("frame_buffer_create needs a TextureObject");
    check_frame("frame_buffer_create");
    FrameBuffer* fb = new FrameBuffer(texture);
    zs::defer<&Compositor::frame_buffer_attach>(this, fb);
    return fb;
}

void Compositor::texture_init(TextureObject* t, int width, int height, int filter) {
    if (!t) return;
    check_texture("texture_init", width, height, filter);
    check_frame("texture_init");
    zs::defer<&Compositor::texture_storage>(this, t, width, height, filter);
}

void Compositor::frame_buffer_init(FrameBuffer* fb) {
    if (!fb) return;
    if (!fb->color_buffer)
        script_error("frame_buffer_init: the framebuffer has no color_buffer to draw into; give it a "
                     "TextureObject first");
    check_frame("frame_buffer_init");
    zs::defer<&Compositor::frame_buffer_attach>(this, fb);
}

// ---- TextureObject and FrameBuffer ------------------------------------------------

TextureObject::TextureObject(Texture* t, int w, int h) : texture(t), width(w), height(h) { refcount = 0; }

TextureObject::~TextureObject() { delete texture; }

Object* TextureObject::CreateInstance(Object*) {
    script_error("a TextureObject is made by Compositor:texture_create");
}

void TextureObject::destroy() { queue_destroy<&TextureObject::deferred_destroy>(this); }

void TextureObject::deferred_destroy() { delete this; }

FrameBuffer::FrameBuffer(TextureObject* texture) {
    refcount = 0;
    set_color_buffer(texture);
}

FrameBuffer::~FrameBuffer() { gl_framebuffer_delete(framebuffer); }

Object* FrameBuffer::CreateInstance(Object*) { script_error("default FrameBuffer constructor is not valid"); }

// The texture is let go after the framebuffer's release is queued, so its
// own release comes later in the command stream; it is moved out of the
// field first because a renderer that runs commands at once has deleted
// this object by then.
void FrameBuffer::destroy() {
    Ref<TextureObject> texture = std::move(color_buffer);
    queue_destroy<&FrameBuffer::deferred_destroy>(this);
}

void FrameBuffer::deferred_destroy() { delete this; }

ZCLASS(Compositor, Object,
       "Drawing into textures: makes textures and framebuffers, sends drawing to a framebuffer "
       "or back to the window, clears, sets the transform and draws a texture as a quad. Make "
       "one with `game:create_object(\"Compositor\")`. Its deferred methods run in drawing "
       "order, so call the drawing ones from a camera's `pre_render`/`post_render` coroutine; "
       "called from an update they run before that world's cameras draw.")
    ZFRAMEBOUND(clear_with_color,
                "(color) Clears the whole current target (the window, or the bound framebuffer's "
                "texture) to `color`, whatever the viewport; the window's background colour for "
                "later frames stays as it was.")
    ZMETHOD(transform_create, "A new identity Matrix44, for `transform_set` or a CMesh's `tform`.")
    ZFRAMEBOUND(transform_set,
                "(matrix?) Makes a copy of `matrix` the view-projection of what is drawn after it, "
                "until the next camera puts its own in place as it starts drawing (so from a "
                "camera's `pre_render` it is replaced at once). nil changes nothing.")
    ZMETHOD(texture_init,
            "(texture?, width, height, filter) Queues fresh storage for `texture` of `width` x "
            "`height` pixels, contents undefined, and the filter; `texture_create` already does "
            "this. Sizes and filter are checked as `texture_create` checks them; the texture's "
            "`width` and `height` properties stay as they were. nil does nothing.")
    ZMETHOD(texture_create,
            "(width, height, filter) A new texture of `width` x `height` pixels, RGB without "
            "alpha, its contents undefined until drawn into (clear it first); `filter` is how "
            "it is sampled when stretched: 9728 nearest or 9729 linear. Its set-up is queued, so "
            "it is ready for drawing queued after this call. Errors unless both sizes are 1 to "
            "8192 (or GL's largest texture, when smaller) and the filter is one of those two.")
    ZMETHOD(frame_buffer_init,
            "(framebuffer?) Queues attaching `framebuffer`'s `color_buffer` to it; "
            "`frame_buffer_create` already does this, so it is needed only after changing "
            "`color_buffer`. Errors when it has no `color_buffer`; should GL still refuse the "
            "result, a warning is printed and binding it draws to the window. nil does nothing.")
    ZMETHOD(frame_buffer_create,
            "(texture) A new FrameBuffer that draws into `texture`; its set-up is queued, so it "
            "is ready for drawing queued after this call. Errors when `texture` is nil.")
    ZFRAMEBOUND(frame_buffer_bind,
                "(framebuffer?) Sends what is drawn next into `framebuffer`'s texture, with a "
                "viewport of the texture's size; nil (or a framebuffer whose set-up has not run) "
                "sends it back to the window, with a viewport of the whole window. A camera that "
                "starts drawing afterwards sets its own viewport: give it the texture's size.")
    ZFRAMEBOUND(textured_quad,
                "(rect, color, texture?) Draws `texture` stretched over `rect`, in the current "
                "transform's coordinates (the drawing camera's world units), multiplied by "
                "`color`. nil `texture` draws nothing.")
ZCLASS_END

ZCLASS_OWN_FACTORY(TextureObject, Object,
                   "A texture that a FrameBuffer draws into and `Compositor:textured_quad` shows. "
                   "Made by `Compositor:texture_create` (creating one by name is an error); "
                   "freed once no script and no framebuffer holds it.")
    ZMADE_BY("`compositor:texture_create(width, height, filter)`")
    ZPROPERTY(width,
              "Width in pixels, as created. Writing it does not resize the texture: it only "
              "changes the viewport `Compositor:frame_buffer_bind` sets for it.")
    ZPROPERTY(height,
              "Height in pixels, as created. Writing it does not resize the texture: it only "
              "changes the viewport `Compositor:frame_buffer_bind` sets for it.")
ZCLASS_END

ZCLASS_OWN_FACTORY(FrameBuffer, Object,
                   "Sends drawing into a texture instead of the window (`Compositor:"
                   "frame_buffer_bind`). Made by `Compositor:frame_buffer_create` (creating one "
                   "by name is an error); freed once no script holds it.")
    ZMADE_BY("`compositor:frame_buffer_create(texture)`")
    ZGETSET(color_buffer, get_color_buffer, set_color_buffer,
            "The TextureObject drawn into. Setting it alone does not move the drawing: that "
            "takes `Compositor:frame_buffer_init(fb)`; until then only the viewport follows the "
            "new texture's size.")
ZCLASS_END
