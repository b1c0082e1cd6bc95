// Tile maps: a rectangular grid of tiles, each naming one entry of the map's
// spec table; a spec pairs a sprite-atlas entry (the picture) with a 16-bit
// flag word (the behaviour). Maps are loaded from a binary file, drawn as a
// sprite list (components/tilemap_drawing.h), turned into wall segments
// (level/walls.h) and searched by the path finder.
//
// Geometry: tile (x, y) covers (x * tile_width, y * tile_height) to
// ((x + 1) * tile_width, (y + 1) * tile_height) from the map's origin;
// its index is y * width + x, row 0 at the bottom.
//
// Invariants every loaded or constructed map keeps, so that no query or
// draw reads past an array:
//   - width, height, tile_width and tile_height are at least 1;
//   - tiles holds exactly width * height indices; the two counts cannot be
//     written once the map exists (a script store is refused);
//   - a loaded map's tile indices all name tile specs (the table of tile
//     specs only grows); an index past the table (a constructed map's tiles start at
//     0, which an empty table does not hold) reads as flags 0, no entry.
// Positions and indices from scripts outside the map or the tile specs
// are script errors that change nothing.
//
// File (every number an unsigned 16-bit big-endian value):
//   width, height, tile_width, tile_height, nspecs,
//   nspecs spec records of 66 bytes: atlas name[32], entry name[32], flags,
//   width * height tile indices, row 0 first, each row from column 0.
// An empty atlas name gives a spec with no entry. A file that is short or
// damaged is refused with a message naming it and what is wrong.
#pragma once

#include <cstdint>
#include <vector>

#include "core/vector.h"
#include "render/spriteatlas.h"
#include "script/ooc.h"
#include "script/script_type.h"

class Game;
class Walls;
struct BaseSprite_;

// Flag bits with a fixed meaning; the others are free for scripts.
enum TileFlag : uint16_t {
    TILE_WALL = 1,  // a wall runs along every edge whose two sides differ in this bit
    TILE_DRAW = 2,  // only such tiles produce a sprite
    TILE_WALK = 4,  // only such tiles may be entered by the path finder
};

// A tile's column and row. Script form: {x, y}, numbers truncated toward zero.
struct TilePosition {
    int32_t x;
    int32_t y;
};

// Script form: {entry table or nil, flags}.
struct TileSpec {
    SpriteAtlasEntry_* entry;  // may be null
    uint16_t flags;
};

template <>
struct zs::ScriptType<TilePosition> {
    static const char* name() { return "tile_position"; }
};
template <>
struct LuaValue<TilePosition> {
    static void check(lua_State* L, TilePosition* out, int index);
    static void push(lua_State* L, const TilePosition& p);
};
template <>
struct zs::ScriptType<TileSpec> {
    static const char* name() { return "tile_spec"; }
};
template <>
struct LuaValue<TileSpec> {
    static void check(lua_State* L, TileSpec* out, int index);
    static void push(lua_State* L, const TileSpec& s);
};

// The largest tile map file's width or height, tile size and spec count
// are the 16-bit field's range; these are the engine's own limits.
constexpr int TILEMAP_NAME_SIZE = 32;
constexpr int TILEMAP_SPEC_BYTES = 66;

class TileMap : public Object {
    ZREFLECTED
    std::vector<TileSpec> specs;
    int width;
    int height;
    int tile_width;
    int tile_height;
    std::vector<uint16_t> tiles;  // width * height, row-major from row 0
    // Counts the edits that change what the map looks like (specs, tile
    // sizes), so that a drawing can tell that its buffers are stale.
    unsigned revision = 0;

    // Maps come from files (TileMapFactory) or engine code; scripts cannot
    // build one by name.
    using Owner = NoOwner;

    // An empty spec table and width * height tiles of index 0. Sizes below
    // 1 are taken as 1.
    TileMap(int width, int height, int tile_width, int tile_height);

    // Loads a tile map file, resolving atlas entries through `game`. The
    // returned map holds one reference for the caller. A file that cannot
    // be opened raises "couldn't open <path>"; a short or damaged one, or an
    // atlas or entry it names that cannot be loaded, a script error naming
    // the file and the fault. Nothing is left allocated on failure.
    static TileMap* from_file(Game* game, const char* path);

    int size() const { return width * height; }
    int index(TilePosition p) const { return p.y * width + p.x; }
    TilePosition tileposition(int i) const { return TilePosition{i % width, i / width}; }
    bool contains(TilePosition p) const { return p.x >= 0 && p.x < width && p.y >= 0 && p.y < height; }
    // width * floor(y / tile_height) + floor(x / tile_width); may lie
    // outside the map.
    int vector_index(const Vector_& v) const;
    // Centre of tile index i: integer point, as floats.
    void tilecenter(Vector_* out, int index) const;
    // Flags of the tile spec of tile index i (0 for an index outside the
    // map or a tile-spec index past the table).
    uint16_t flags_at(int index) const;
    const TileSpec* spec_at(int index) const;

    // Appends one sprite per drawn tile overlapping the view rectangle
    // (x0, y0, w, h), the map's origin at `origin`, positions relative to
    // (x0, y0); returns the new head. Drawn from the head, the tiles go top
    // row first, each row left to right. Sprites come from the frame arena.
    BaseSprite_* spritelist(BaseSprite_* list, float x0, float y0, float w, float h,
                            const Vector_* origin) const;
    // Appends the map's wall segments: the four borders and every maximal
    // run of tile edges whose sides differ in the wall bit.
    void add_walls(Walls* walls) const;

    // Script surface.
    int nspecs() const { return int(specs.size()); }
    TileSpec get_spec(int index) const;
    void set_spec(int index, TileSpec spec);
    void add_spec(TileSpec spec);
    TilePosition vector_tileposition(Vector_ p) const;
    int tile_bitmask(TilePosition p) const;
    Rect_ tile_rect(TilePosition p) const;
    void get_walls(Walls* walls) const;

    int get_width() const { return width; }
    int get_height() const { return height; }
    int get_tile_width() const { return tile_width; }
    int get_tile_height() const { return tile_height; }
    // The tile array's counts cannot change: a different value is refused.
    void set_width(int w);
    void set_height(int h);
    // Tile sizes must be at least 1.
    void set_tile_width(int w);
    void set_tile_height(int h);

private:
    void check_position(TilePosition p) const;
    void check_spec_index(int index) const;
};

// Loads tile maps for scripts through the game's atlas cache.
class TileMapFactory : public Object {
    ZREFLECTED
    Game* game;

    using Owner = Game;
    explicit TileMapFactory(Game* game) : game(game) {}

    // from_file(path): the new map, owned by the script reference.
    int script_from_file(lua_State* L, int self);
};
