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
// Each draw sends only the tiles that can reach the view: the buffers hold
// the map row by row, so the visible part of each row is one range of
// vertices, and the renderer keeps each row's place and each tile's left
// edge to find it.
//
// A map with a parallax factor other than 1 is also shifted every frame,
// per camera, without a rebuild: by (1 - factor) times how far the
// camera's view centre is from `parallax_origin`, so it scrolls by the
// factor times the camera's movement (0 stays on the screen, 1 is an
// ordinary map).
#pragma once

#include <vector>

#include "level/tiles.h"
#include "core/color.h"
#include "core/ref.h"
#include "core/renderer.h"
#include "core/vector.h"
#include "render/zinder_gl.h"
#include "world/camera.h"
#include "world/component.h"

class Matrix44;
class Program;
class Texture;

// What CDrawTilemap hands its renderer on a build frame (null otherwise).
struct TileMapBuild {
    BaseSprite_* list;  // may be null: a map with no drawn tiles
    Vector_ origin;     // where the list's (0, 0) goes, whole pixels
    bool refill;        // false: only the origin moves (parallax), keep the buffers
};

// One row of a built map in the renderer's buffers: tiles first to
// first + count - 1 in drawing order, left to right, all with their bottom
// at `bottom`. `top` is the highest edge and `widest` the widest tile of
// the row (a tile may be larger than its cell).
struct TileRow {
    int bottom, top, widest;
    int first, count;
};

// The visible rectangle, in the same pixels as the tiles' positions.
struct TileView {
    float left, bottom, right, top;
};

// The ranges of tiles of `rows` that can show in `view`: appended to
// `first` and `count` as vertex ranges (SPRITE_VERTICES per tile), in
// drawing order. `left_edges` holds every tile's left edge in drawing
// order; each row's are ascending.
void visible_tile_ranges(const std::vector<TileRow>& rows, const std::vector<int>& left_edges,
                         const TileView& view, std::vector<int>* first, std::vector<int>* count);

class TileMapRenderer : public Renderable {
    ZREFLECTED
    Program* program = nullptr;
    GLMemory vertices;   // GL buffers of our own, made on the first draw,
    GLMemory texcoords;  // holding the last build between frames
    Texture* texture = nullptr;
    int count = 0;  // vertices of the last build
    Vector_ origin{0, 0};
    bool buffers_made = false;
    // Where each row of the last build is in the buffers, and each tile's
    // left edge; the draw's ranges, kept to reuse their memory.
    std::vector<TileRow> rows;
    std::vector<int> left_edges;
    std::vector<int> draw_first, draw_count;
    int drawn_tiles = 0;  // tiles sent by the last draw (for tests and benchmarks)

    TileMapRenderer() = default;
    ~TileMapRenderer() override;
    // A TileMapBuild refills the buffers; null redraws what they hold.
    void render(void* build) override;

private:
    // Records the rows and left edges of a build's list (null: none).
    void index_rows(const BaseSprite_* list);
    // The rectangle of the tiles' pixels that `m` takes into the clip box;
    // false when that is not a rectangle to cull by (the whole map is drawn).
    static bool view_of(const Matrix44& m, TileView* view);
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
