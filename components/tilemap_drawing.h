// Two components that draw through renderables of their own rather than
// through the camera's sprite lists:
//
//   CDrawTilemap         a tile map (level/tiles.h); its TileMapRenderer keeps
//                        the map's vertices in two GL buffers of its own and
//                        refills them only when the map changes
//   CGradientScreenRect  one textured quadrilateral whose four corners each
//                        have a position and a colour, drawn fresh each frame
//
// CDrawTilemap rebuilds when it is given a map (`map`, `map_filename`) or
// when the map's specs or tile sizes were edited since the last build. A
// build takes the game object's position plus `offset`, rounded down to
// whole pixels, as the map's origin: the whole map is listed relative to
// that origin and drawn moved there, so a map placed away from the world's
// origin keeps all its tiles. Between builds the map stays where it was
// built even when its game object moves; assigning the map again moves it.
//
// A map with a parallax factor other than 1 is also shifted every frame,
// per camera, without a rebuild: by (1 - factor) times how far the
// camera's view centre is from `parallax_origin`, so it scrolls by the
// factor times the camera's movement (0 stays on the screen, 1 is an
// ordinary map).
#pragma once

#include "level/tiles.h"
#include "core/color.h"
#include "core/ref.h"
#include "core/renderer.h"
#include "core/vector.h"
#include "render/zinder_gl.h"
#include "world/camera.h"
#include "world/component.h"

class Program;
class Texture;

// What CDrawTilemap hands its renderer on a build frame (null otherwise).
struct TileMapBuild {
    BaseSprite_* list;  // may be null: a map with no drawn tiles
    Vector_ origin;     // where the list's (0, 0) goes, whole pixels
    bool refill;        // false: only the origin moves (parallax), keep the buffers
};

class TileMapRenderer : public Renderable {
    ZREFLECTED
    Program* program = nullptr;
    GLMemory vertices;   // GL buffers of our own, made on the first draw,
    GLMemory texcoords;  // holding the last build between frames
    Texture* texture = nullptr;
    int count = 0;  // vertices of the last build
    Vector_ origin{0, 0};
    bool buffers_made = false;

    TileMapRenderer() = default;
    ~TileMapRenderer() override;
    // A TileMapBuild refills the buffers; null redraws what they hold.
    void render(void* build) override;
};

class CDrawTilemap : public Component {
    ZREFLECTED
    TileMapRenderer* renderer;
    Vector_ offset{0, 0};
    Vector_ parallax{1, 1};         // the map scrolls by this times the camera's movement
    Vector_ parallax_origin{0, 0};  // the view centre at which parallax shifts nothing
    Vector_ built_origin{0, 0};     // the origin of the last build, before any shift
    bool shifted = false;           // the renderer was last handed a shifted origin
    Ref<TileMap> map;
    CameraLayer layer = 3;
    int dirty = 1;
    unsigned built_revision = 0;  // the map's revision at the last build
    unsigned long rebuilds = 0;   // builds so far (for tests and benchmarks)

    explicit CDrawTilemap(GO* go);
    ~CDrawTilemap() override;

    TileMap* get_map() const { return map.get(); }
    // Takes a reference on the new map, drops the old one, marks a rebuild.
    // Nil leaves the component without a map (it draws nothing).
    void set_map(TileMap* m);
    // Reading gives "<not preserved>"; writing loads the file through the
    // game's atlas cache (a script error when it cannot be loaded, and the
    // current map stays).
    const char* get_map_filename() const { return "<not preserved>"; }
    void set_map_filename(const char* path);

    void render(Camera* camera) override;
};

// Corner record of one gradient quadrilateral, from the frame arena.
struct GradientRecord {
    BaseSprite_* sprite;   // texture and texture window
    Vector_ positions[4];  // bl, br, tr, tl
    Color colors[4];       // bl, br, tr, tl
};

class GradientScreenRectRenderer : public Renderable {
    ZREFLECTED
    Program* program = nullptr;

    GradientScreenRectRenderer() = default;
    void render(void* record) override;
};

// Corner positions are used as set, in the camera's space; the game
// object's position is not applied. Until `entry` is set nothing is drawn;
// corners start at (0, 0) and opaque white.
class CGradientScreenRect : public Component {
    ZREFLECTED
    GradientScreenRectRenderer* renderer;
    SpriteAtlasEntry_* entry = nullptr;
    CameraLayer layer = 3;
    Vector_ bl_p{0, 0}, br_p{0, 0}, tl_p{0, 0}, tr_p{0, 0};
    Color bl_c{1, 1, 1, 1}, br_c{1, 1, 1, 1}, tl_c{1, 1, 1, 1}, tr_c{1, 1, 1, 1};

    explicit CGradientScreenRect(GO* go);
    ~CGradientScreenRect() override;
    void render(Camera* camera) override;
};
