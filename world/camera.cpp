// Camera: per-layer frame lists, handing them to the renderer, and the
// render-side command that installs a camera's matrix and viewport.
#include "world/camera.h"

#include <cmath>
#include <new>

#include "core/script_error.h"

#include "core/zinder.h"
#include "render/gl_ops.h"
#include "render/sprite.h"
#include "world/gameobject.h"
#include "world/world.h"

// The late priority puts cameras after sensors and scripted components in the update order.
// Without an engine or a renderer, the camera sizes itself to 1280 by 720.
Camera::Camera(GO* owner) : Component(owner, PRIORITY_LATE) {
    Renderer* r = ZINDER ? ZINDER->renderer : nullptr;
    const float width = static_cast<float>(r ? r->width : 1280);
    const float height = static_cast<float>(r ? r->height : 720);
    // A camera made by a script starts over the whole drawable, like the
    // stage's; a script moves it by writing its viewport.
    viewport = Rect_{0.0f, 0.0f, width, height};
    // Ref keeps the matrix alive; scripts that read world2camera share this same object rather
    // than a copy.
    world2camera = Ref<Matrix44>::adopt(new Matrix44());
    world2camera->orthographic_proj(0.0f, width, 0.0f, height, -1.0f, 1.0f);
    node.owner = this;
    // Linking at the head puts the newest camera first, which is the order the world's render pass
    // visits cameras in.
    go->world->cameras.add_head_node(&node.node);
}

Camera::~Camera() {
    go->world->cameras.remove_node(&node.node);
    free_thread(&pre_render);
    free_thread(&post_render);
}

// Example: factor {0.5, 1} and origin {0, 0}, with a view centre at x 800, gives sx = 0.5 × 800 =
// 400 and sy = 0, so the drawing moves 400 pixels.
Vector_ Camera::parallax_shift(const Vector_& factor, const Vector_& origin) const {
    const Matrix44* m = world2camera.get();
    if (!m || (factor.x == 1.0f && factor.y == 1.0f)) return Vector_{0, 0};
    // The view centre is the world point the matrix takes to (0, 0).
    double centre[2];
    // preimage_2d fails for a matrix that maps no world point to (0, 0); such a camera shifts
    // nothing.
    if (!m->preimage_2d(0.0, 0.0, centre)) return Vector_{0, 0};
    const double sx = (1.0 - double(factor.x)) * (centre[0] - double(origin.x));
    const double sy = (1.0 - double(factor.y)) * (centre[1] - double(origin.y));
    // Beyond a float's whole numbers a shift means nothing (and NaN none).
    constexpr double kFar = 16777216.0;
    if (!(std::fabs(sx) < kFar && std::fabs(sy) < kFar)) return Vector_{0, 0};
    // floor rounds toward negative infinity, so -0.5 becomes -1 and 0.5 becomes 0. Whole-pixel
    // steps therefore stay even on both sides of the origin.
    return Vector_{float(std::floor(sx)), float(std::floor(sy))};
}

void Camera::set_world2camera(Matrix44* m) {
    // Scripts read the camera's own matrix, so writing it back (m equal to world2camera) copies
    // nothing. Null is ignored.
    if (!m || m == world2camera) return;
    // All 16 numbers are checked before the copy, so a failing check leaves the old matrix in
    // place.
    for (float v : m->m)
        if (!std::isfinite(v)) script_error("a camera matrix needs finite numbers, got %g", v);
    *world2camera = *m;
}

void Camera::set_viewport(Rect_ r) {
    // The four fields hold x, y, width and height, not edges; they are all checked before viewport
    // is assigned.
    for (float v : {r.minx, r.miny, r.maxx, r.maxy})
        if (!std::isfinite(v)) script_error("a camera viewport needs finite numbers, got %g", v);
    viewport = r;
}

namespace {
// The valid layers are 0 to CAMERA_LAYERS-1, that is 0 to 6.
bool layer_exists(int layer) { return layer >= 0 && layer < CAMERA_LAYERS; }
}  // namespace

void Camera::check_accepting() const {
    if (!accepting)
        script_error(
            "a camera takes things to draw only while its world draws (render runs in the "
            "world's render pass)");
}

RenderableCommand* Camera::addRenderable(int layer, Renderable* r, void* data) {
    // The accepting check comes before the layer check, so any call outside the render pass raises
    // an error, even one with an out-of-range layer.
    check_accepting();
    if (!layer_exists(layer)) return nullptr;
    // The record comes from the renderer's frame memory and is never freed here. Pushing it at the
    // front means the last one added is drawn first.
    RenderableCommand* rc = ZINDER->renderer->alloc_record<RenderableCommand>();
    rc->renderable = r;
    rc->data = data;
    rc->next = renderables[layer];
    renderables[layer] = rc;
    return rc;
}

void Camera::add_sprite(int layer, BaseSprite_* s) {
    check_accepting();
    if (layer_exists(layer)) spritelist_push(&sprites[layer], s);
}

void Camera::addColoredSprite(int layer, BaseSprite_* s) {
    check_accepting();
    if (layer_exists(layer)) spritelist_push(&colored_sprites[layer], s);
}

void Camera::addRect(int layer, ColoredRect_* r) {
    check_accepting();
    // This calls the list overload below on the layer's rectangle chain.
    if (layer_exists(layer)) addRect(&rects[layer], r);
}

BaseSprite_** Camera::sprite_list(int layer) {
    check_accepting();
    return layer_exists(layer) ? &sprites[layer] : nullptr;
}

BaseSprite_** Camera::colored_sprite_list(int layer) {
    check_accepting();
    return layer_exists(layer) ? &colored_sprites[layer] : nullptr;
}

// The list primitives do not check accepting. Producers reach a list through sprite_list or
// colored_sprite_list, and those do check.
void Camera::add_sprite(BaseSprite_** list, BaseSprite_* s) { spritelist_push(list, s); }

void Camera::addRect(ColoredRect_** list, ColoredRect_* r) {
    r->next = *list;
    *list = r;
}

void Camera::enqueue() {
    // pre_render runs before this camera's SetCameraParams is enqueued, so whatever it defers
    // draws through the matrix installed before.
    step_thread(&pre_render, go, this);

    Renderer* r = ZINDER->renderer;
    // The command is placement-built in renderer memory and is never destroyed, so Matrix44 and
    // Rect_ are copied into it by value.
    void* memory = r->alloc(sizeof(SetCameraParams));
    r->enqueue(new (memory) SetCameraParams(*world2camera, viewport), nullptr);

    for (int layer = 0; layer < CAMERA_LAYERS; ++layer) {
        if (renderables[layer]) {
            r->enqueue(renderables[layer]);
            renderables[layer] = nullptr;
        }
        // base_sprites has no adder in this file, yet it is handed over and cleared with the other
        // lists.
        if (base_sprites[layer]) r->enqueue(r->base_sprite_list_renderer, base_sprites[layer]);
        if (sprites[layer]) r->enqueue(r->sprite_list_renderer, sprites[layer]);
        if (colored_sprites[layer]) r->enqueue(r->colored_sprite_list_renderer, colored_sprites[layer]);
        // One command per rectangle: the rectangle renderers draw one record.
        for (ColoredRect_* rect = rects[layer]; rect;) {
            ColoredRect_* next = rect->next;
            r->enqueue(r->filled_rect_renderer, rect);
            rect = next;
        }
        // Only the heads are cleared; the records stay in frame memory. Without this, the next
        // frame would re-enqueue stale records.
        base_sprites[layer] = sprites[layer] = colored_sprites[layer] = nullptr;
        rects[layer] = nullptr;
    }

    // post_render runs after every layer is handed over, so its deferred draws land on top, still
    // through this camera's matrix and viewport.
    step_thread(&post_render, go, this);
}

// The matrix becomes the renderer's transform for the commands that follow, until the next
// camera's command replaces it.
void SetCameraParams::render(void*) {
    ZINDER->renderer->transform = transform;
    // int() truncates toward zero, so a viewport x of 10.7 becomes 10. The width and height go in
    // as gl_viewport's third and fourth arguments.
    gl_viewport(int(viewport.minx), int(viewport.miny), int(viewport.maxx), int(viewport.maxy));
}

// A camera crosses as an object userdata checked to be of class Camera.
void LuaValue<Camera*>::check(lua_State* L, Camera** out, int index) {
    *out = LCcheck_object_of<Camera>(L, index);
}

void LuaValue<Camera*>::push(lua_State* L, Camera* value) { LCpush_lut(L, value); }

ZCLASS(Camera, Component,
       "Draws its world into part of the window every frame: each component adds what it draws "
       "to the camera's seven layers, 0 (underneath) to 6 (on top), and the camera hands them to "
       "the renderer. Every world has one on its stage (the global `camera` for `world`); add "
       "more with `go:add_component(\"Camera\")`; one added while its world draws starts "
       "drawing in the next frame. It does not follow its game object: move the view through "
       "`world2camera`.")
    ZPROPERTY(pre_render,
              "A coroutine resumed once per frame with (game object, camera) after "
              "the components have drawn into this camera, before it installs its "
              "matrix and hands its layers over: deferred calls made here draw under "
              "its layers, through the matrix installed before. Its first frame runs "
              "it to its second yield; it is dropped (reads nil) once it finishes.")
    ZPROPERTY(post_render,
              "A coroutine resumed once per frame after this camera has handed its "
              "layers over: deferred calls made here draw on top, through this "
              "camera's matrix and viewport. Otherwise like `pre_render`.")
    ZGETSET(world2camera, get_world2camera, set_world2camera,
            "The matrix from world pixels to the view; at first `orthographic_proj(0, width, 0, "
            "height, -1, 1)` of the window, so world pixels are window pixels from the bottom "
            "left. Reading gives the camera's own matrix, whose changes take effect "
            "(`camera:world2camera():orthographic_proj(x, x + 1280, y, y + 720, -1, 1)` "
            "scrolls); writing copies the 16 numbers, which must be finite; nil changes nothing.")
    ZGETSET(viewport, get_viewport, set_viewport,
            "Where it draws in the window, in pixels from the bottom left, as {x, y, width, "
            "height} (not left, bottom, right, top); the whole window at first. The numbers must "
            "be finite.")
ZCLASS_END
