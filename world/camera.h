// Camera: the component that collects what a world's components want drawn
// in one frame and hands it to the renderer.
//
// Components draw only by filling a camera's lists from their
// render(Camera*). A camera has seven layers, 0 (underneath) to 6 (on top),
// and four kinds of list per layer: a chain of renderables with their data
// (anything with its own renderer), a sprite list for each of the three
// sprite-list renderers, and a chain of filled rectangles. Every entry is a
// frame record from the renderer's arena; the camera never frees one.
//
// enqueue() hands the lists over, after a SetCameraParams command that
// installs the camera's matrix and viewport: layer by layer, and within a
// layer the renderables, the base sprites, the plain sprites, the coloured
// sprites, then each rectangle on its own. Within a list the entry added
// last is drawn first. The lists are empty again when enqueue returns, so
// nothing carries over between frames.
//
// Every world is made with one camera on its stage; scripts may add more to
// any game object. The world's render pass lets every component render into
// each camera in turn, newest camera first, and has it enqueue.
#pragma once

#include "core/matrix.h"
#include "core/rect.h"
#include "core/ref.h"
#include "core/renderer.h"
#include "world/component.h"
#include "world/step_thread.h"

struct BaseSprite_;
struct ColoredRect_;

constexpr int CAMERA_LAYERS = 7;

// A camera layer as drawing components keep it: an int that converts both
// ways, but that a script can set only to 0..CAMERA_LAYERS-1, so a layer
// that would never be drawn is refused when it is given ("layer: an integer
// from 0 to 6 expected, got 9") instead of silently dropping what it draws.
struct CameraLayer {
    int value;
    CameraLayer(int v = 0) : value(v) {}
    operator int() const { return value; }
};
template <>
struct zs::ScriptType<CameraLayer> {
    static const char* name() { return "integer"; }
};
template <>
struct LuaValue<CameraLayer> {
    static void check(lua_State* L, CameraLayer* out, int index) {
        out->value = static_cast<int>(zs::check_integer_in(L, index, 0, CAMERA_LAYERS - 1));
    }
    static void push(lua_State* L, CameraLayer v) { lua_pushinteger(L, v.value); }
};

class Camera : public Component {
    ZREFLECTED
    RenderableCommand* renderables[CAMERA_LAYERS] = {};  // per layer, newest first
    // GL viewport: minx, miny, maxx, maxy hold x, y, width and height in
    // pixels. Set to the renderer's whole drawable at construction.
    Rect_ viewport;
    BaseSprite_* base_sprites[CAMERA_LAYERS] = {};     // for the axis-aligned sprite renderer
    BaseSprite_* sprites[CAMERA_LAYERS] = {};          // for the rotating sprite renderer
    BaseSprite_* colored_sprites[CAMERA_LAYERS] = {};  // for the tinted sprite renderer
    ColoredRect_* rects[CAMERA_LAYERS] = {};           // filled, linked through `next`
    Link_<Camera> node;                                // in the world's cameras
    // The view-projection matrix of everything this camera draws. The
    // camera holds one counted reference that it drops only when it goes;
    // scripts reading the property share the same object, so one kept by a
    // script outlives the camera instead of dangling.
    Ref<Matrix44> world2camera;
    LuaThread pre_render;   // stepped at the start of enqueue with (game object, camera)
    LuaThread post_render;  // stepped at its end

    // A camera on the game object `go`, linked at the head of its world's
    // cameras, looking through orthographic_proj(0, width, 0, height, -1, 1)
    // of the renderer's size.
    explicit Camera(GO* go);
    ~Camera() override;

    Matrix44* get_world2camera() { return world2camera.get(); }
    // Copies the 16 numbers; null changes nothing; a number that is not
    // finite is a script error and changes nothing.
    void set_world2camera(Matrix44* m);
    // Whole pixels a drawing with parallax `factor` is moved by through this
    // camera: (1 - factor) times its view centre's distance from `origin`,
    // so it scrolls by the factor times the camera's movement. {0, 0} for
    // factor {1, 1}, and for a matrix that maps no point to the centre.
    Vector_ parallax_shift(const Vector_& factor, const Vector_& origin) const;
    Rect_ get_viewport() const { return viewport; }
    // A number that is not finite is a script error and changes nothing.
    void set_viewport(Rect_ r);

    // True while the camera's world runs its render pass, until the camera
    // has handed its lists over: only then may anything be added to them,
    // since what is added later would outlive the frame's memory.
    bool accepting = false;

    // Producers' entry points, by layer. A layer outside 0..CAMERA_LAYERS-1
    // names no list: nothing is added and nothing is drawn. Outside the
    // render pass (accepting false) each raises a script error.
    //
    // Pushes a frame record (renderable, data) at the front of the layer's
    // chain; null for a layer outside the range.
    RenderableCommand* addRenderable(int layer, Renderable* r, void* data);
    // Pushes `s` on the layer's plain (rotating) sprite list.
    void add_sprite(int layer, BaseSprite_* s);
    // Pushes `s` on the layer's tinted sprite list.
    void addColoredSprite(int layer, BaseSprite_* s);
    // Pushes `r` on the layer's rectangle chain.
    void addRect(int layer, ColoredRect_* r);
    // The layer's plain (rotating) or tinted sprite list itself, for
    // producers that push many sprites at once; null for a layer outside
    // the range.
    BaseSprite_** sprite_list(int layer);
    BaseSprite_** colored_sprite_list(int layer);

    // The list primitives under them: push at the front of `*list`, keeping
    // a sprite list's running count.
    void add_sprite(BaseSprite_** list, BaseSprite_* s);
    void addRect(ColoredRect_** list, ColoredRect_* r);

    // Hands this frame's lists to the renderer and empties them.
    void enqueue();

private:
    void check_accepting() const;
};

// The render-side command of one camera for one frame: installs a copy of
// its matrix as the renderer's transform and its viewport as GL's. A frame
// record; never destroyed.
class SetCameraParams : public Renderable {
public:
    Matrix44 transform;
    Rect_ viewport;

    SetCameraParams(const Matrix44& t, const Rect_& v) : transform(t), viewport(v) {}
    void render(void*) override;
};
