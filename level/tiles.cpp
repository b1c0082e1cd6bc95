// Tile maps: loading, queries, sprite lists, wall extraction and the
// script surface.
#include "level/tiles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>

#include "core/filenumbers.h"
#include "core/ref.h"
#include "core/zinder.h"
#include "level/walls.h"
#include "render/sprite.h"
#include "script/doc_table.h"
#include "world/game.h"

// ---------------------------------------------------------------------------
// Script forms

namespace {
// The two-number array form a tile position is read in, passed to LCcheck_numbers in check below.
const LCArrayShape tile_position_shape = {"tile position", 2, {"x", "y"}, "two numbers {x, y}", "{3, 4}"};
}  // namespace

// Reads the two numbers as floats, then turns each into a column or row by cutting toward zero and
// pinning it to the int32 range: 3.9 gives 3, -3.9 gives -3, 5e9 gives INT32_MAX. A position
// pinned this way fails contains() like any other outside the map.
void LuaValue<TilePosition>::check(lua_State* L, TilePosition* out, int index) {
    float xy[2];
    LCcheck_numbers(L, index, tile_position_shape, xy);
    // Values beyond 32 bits stop at its ends (a far-off position is outside
    // every map anyway).
    auto coordinate = [](float f) {
        const double v = std::trunc(double(f));
        // NaN fails this comparison as well, so it ends at INT32_MIN along with the far negative
        // values.
        if (!(v > -2147483648.0)) return INT32_MIN;
        // 2147483647 is itself INT32_MAX, so this test covers it too, and no out-of-range double
        // is ever converted.
        if (v >= 2147483647.0) return INT32_MAX;
        return int32_t(v);
    };
    *out = TilePosition{coordinate(xy[0]), coordinate(xy[1])};
}

// A new two-item array {x, y} of integers, the form check reads back.
void LuaValue<TilePosition>::push(lua_State* L, const TilePosition& p) {
    lua_createtable(L, 2, 0);
    lua_pushinteger(L, p.x);
    lua_rawseti(L, -2, 1);
    lua_pushinteger(L, p.y);
    lua_rawseti(L, -2, 2);
}

// Item 1 may be nil (a tile with no picture, entry left null) or an atlas entry checked by its own
// LuaValue. Item 2 must be a number from 0 to 65535, and the uint16_t conversion cuts a fraction,
// so 7.8 gives flags 7.
void LuaValue<TileSpec>::check(lua_State* L, TileSpec* out, int index) {
    // Made absolute first because the rawgeti pushes below move the top of the stack, and a
    // negative index would then point at the pushed item instead of the table.
    index = lua_absindex(L, index);
    if (!lua_istable(L, index)) zs::type_error(L, index, "tile spec {entry, flags}");
    SpriteAtlasEntry_* entry = nullptr;
    lua_rawgeti(L, index, 1);
    // The item's absolute slot, so the entry check and the error it reports both refer to the
    // pushed value, not to the table.
    const int slot = lua_gettop(L);
    if (!lua_isnil(L, -1))
        zs::check_part(L, index, slot, "tile spec entry [1]",
                       [&] { LuaValue<SpriteAtlasEntry_*>::check(L, &entry, slot); });
    // Item 1 is popped before item 2 is fetched, so -1 below is the flags item and the stack ends
    // as it began.
    lua_pop(L, 1);
    lua_rawgeti(L, index, 2);
    if (!lua_isnumber(L, -1)) {
        // The type name is read while the bad value is still on the stack, and the value is popped
        // before the error is raised.
        char message[128];
        snprintf(message, sizeof message, "tile spec flags [2]: number expected, got %s",
                 luaL_typename(L, -1));
        lua_pop(L, 1);
        zs::arg_error(L, index, message);
    }
    const double flags = lua_tonumber(L, -1);
    lua_pop(L, 1);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    if (!(flags >= 0.0 && flags <= 65535.0))
        zs::arg_error(L, index, "tile spec flags [2] must lie in 0 to 65535");
    *out = TileSpec{entry, uint16_t(flags)};
}

// The inverse of check: the entry at [1] through the atlas-entry LuaValue, and the flags as an
// integer at [2].
void LuaValue<TileSpec>::push(lua_State* L, const TileSpec& s) {
    lua_createtable(L, 2, 0);
    LuaValue<SpriteAtlasEntry_*>::push(L, s.entry);
    lua_rawseti(L, -2, 1);
    lua_pushinteger(L, s.flags);
    lua_rawseti(L, -2, 2);
}

// The tables above as the script reference prints them, and the flag bits
// the engine reads (TileFlag).
static const zs::DocTable tile_position_docs(
    "tile_position", "Tile maps and AI", "Tile positions",
    "A tile's place in a TileMap, written as the array `{column, row}`, both from 0, row 0 at "
    "the bottom. Numbers are cut toward zero; a missing item is an error.",
    {{"[1]", "integer", "Column, from 0 at the map's left edge."},
     {"[2]", "integer", "Row, from 0 at the map's bottom edge."}});

// Reference text for the form LuaValue<TileSpec>::check accepts; the nil entry, the 0 to 65535
// range and the cut fraction it states must follow that code.
static const zs::DocTable tile_spec_docs(
    "tile_spec", "Tile maps and AI", "Tile specs",
    "One kind of tile, as `TileMap:get_spec` returns it and `set_spec` and `add_spec` take it: "
    "the array `{entry, flags}`, read by position (not by key).",
    {{"[1]", "atlas_entry?",
      "The tile's picture (from `game:atlas_entry`); nil for a tile with none, which is not "
      "drawn."},
     {"[2]", "integer",
      "The flags word, 0 to 65535 (an error outside); see Tile flag bits. A fraction is cut "
      "toward zero."}});

// The three listed values must match TileFlag in tiles.h: add_walls below reads TILE_WALL and
// spritelist reads TILE_DRAW.
static const zs::DocTable tile_flag_docs(
    "tile_flags", "Tile maps and AI", "Tile flag bits",
    "The bits of a tile spec's flags word that the engine reads; add them up (`1 + 4`). The "
    "other bits, 8 to 32768, are the game's own: `TileMap:tile_bitmask` returns the whole word.",
    {{"1", "integer",
      "Wall: `TileMap:get_walls` puts a wall along every edge between a tile with this bit and "
      "one without."},
     {"2", "integer", "Drawn: CDrawTilemap draws only tiles with this bit (and a picture)."},
     {"4", "integer", "Walkable: `TileMapPathfinder:findpath` moves only onto tiles with this bit."}});

// ---------------------------------------------------------------------------
// Construction and loading

TileMap::TileMap(int w, int h, int tw, int th)
    : width(std::max(w, 1)),
      height(std::max(h, 1)),
      tile_width(std::max(tw, 1)),
      tile_height(std::max(th, 1)),
      tiles(size_t(width) * size_t(height), 0) {}

// Every script construction by class name ends in this error; scripts get maps through
// TileMapFactory:from_file, and engine code through the constructor.
Object* TileMap::CreateInstance(Object*) { script_error("a TileMap is made by TileMapFactory:from_file"); }

namespace {

// Deleter for the unique_ptr in from_file, so the file is closed on every way out, including a
// script error thrown mid-load.
struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

// A NUL-padded name field, always terminated.
void name_field(const char raw[TILEMAP_NAME_SIZE], char out[TILEMAP_NAME_SIZE + 1]) {
    // All 32 bytes are copied and a terminator is put after them: a name filling the whole field
    // still ends, and a shorter one ends at its first padding NUL.
    memcpy(out, raw, TILEMAP_NAME_SIZE);
    out[TILEMAP_NAME_SIZE] = '\0';
}

}  // namespace

// Works in a fixed order: measure the file, read the header, check that the file is long enough
// for everything the header promises, then read the spec records (resolving atlas entries) and the
// tile indices, and finally check each index against the spec count. Any failure raises a script
// error, and the FILE and the partly built map are released by their owners as it unwinds.
TileMap* TileMap::from_file(Game* game, const char* path) {
    std::unique_ptr<FILE, FileCloser> file(fopen(path, "rb"));
    if (!file) script_error("couldn't open %s", path);
    FILE* f = file.get();

    // Bytes after the header, to refuse counts the file cannot hold before
    // anything is allocated for them.
    long file_size = -1;
    // The size comes from seeking to the end. A failed seek or ftell leaves -1, which is refused,
    // and the second seek returns to the start for the header.
    if (fseek(f, 0, SEEK_END) == 0) file_size = ftell(f);
    if (file_size < 0 || fseek(f, 0, SEEK_SET) != 0) script_error("tile map %s cannot be read", path);

    uint16_t header[5];
    if (!read_ushorts(f, header, 5)) script_error("tile map %s ends inside its 10-byte header", path);
    const int w = header[0], h = header[1], tw = header[2], th = header[3], nspecs = header[4];
    // Refused rather than passed on: the constructor would raise a 0 to 1, and the tile array
    // would then hold more tiles than the file gives.
    if (w == 0 || h == 0) script_error("tile map %s has no tiles (%d x %d)", path, w, h);
    if (tw == 0 || th == 0) script_error("tile map %s has an empty tile size (%d x %d)", path, tw, th);
    // Computed in 64 bits because the largest header overflows 32: 10 + 66 * 65535 + 2 * 65535 *
    // 65535 is about 8.6e9. A 20 x 15 map with 3 specs needs 10 + 198 + 600 = 808 bytes; a longer
    // file is accepted, and only a shorter one is refused.
    const unsigned long long need = 10ull + 66ull * unsigned(nspecs) + 2ull * unsigned(w) * unsigned(h);
    if (need > (unsigned long long)file_size)
        script_error("tile map %s is %ld bytes long, but its %d specs and %d x %d tiles need %llu", path,
                     file_size, nspecs, w, h, need);

    // Released if a script error unwinds the load.
    Ref<TileMap> map = Ref<TileMap>::adopt(new TileMap(w, h, tw, th));
    map->specs.reserve(size_t(nspecs));
    for (int i = 0; i < nspecs; ++i) {
        char atlas_raw[TILEMAP_NAME_SIZE], entry_raw[TILEMAP_NAME_SIZE];
        uint16_t flags = 0;
        if (!read_fstring(f, atlas_raw) || !read_fstring(f, entry_raw) || !read_ushort(f, &flags))
            script_error("tile map %s ends inside spec %d", path, i);
        // A spec starts with no picture. An empty atlas name keeps it that way, and the entry name
        // field is then not looked at.
        TileSpec spec{nullptr, flags};
        if (atlas_raw[0] != '\0') {
            char atlas_name[TILEMAP_NAME_SIZE + 1], entry_name[TILEMAP_NAME_SIZE + 1];
            name_field(atlas_raw, atlas_name);
            name_field(entry_raw, entry_name);
            SpriteAtlas_* atlas = nullptr;
            // A failing atlas load is caught and raised again with the file and spec number in
            // front. With no game every atlas comes back null, so without one only files whose
            // specs all have empty atlas names load.
            try {
                atlas = game ? game->atlas(atlas_name) : nullptr;
            } catch (const ScriptError& e) {
                script_error("tile map %s, spec %d: atlas %s cannot be loaded: %s", path, i, atlas_name,
                             e.what());
            }
            if (!atlas) script_error("tile map %s, spec %d: no game to load atlas %s", path, i, atlas_name);
            // A null lookup result is refused, so every loaded spec that has an atlas name holds a
            // real entry.
            spec.entry = spriteatlas_lookup(atlas, entry_name);
            if (!spec.entry)
                script_error("tile map %s, spec %d: atlas %s has no entry %s", path, i, atlas_name,
                             entry_name);
        }
        map->specs.push_back(spec);
    }

    if (!read_ushorts(f, map->tiles.data(), w * h))
        script_error("tile map %s ends inside its tile array", path);
    // Each index is checked against the file's spec count, so a loaded map never names a missing
    // spec. The message gives column and row: index 45 in a 20-wide map is (5, 2).
    for (size_t i = 0; i < map->tiles.size(); ++i) {
        if (map->tiles[i] >= nspecs) {
            const TilePosition p = map->tileposition(int(i));
            script_error("tile map %s: tile (%d, %d) names spec %d, but there are %d", path, p.x, p.y,
                         map->tiles[i], nspecs);
        }
    }
    // The Ref's one reference goes to the caller untouched; had anything above failed, the Ref
    // would have released the map.
    return map.detach();
}

// ---------------------------------------------------------------------------
// Queries

int TileMap::vector_index(const Vector_& v) const {
    // Floors each coordinate by its tile size, combines them in double, then pins the result to
    // the int32 range (NaN goes to INT32_MIN). With 16-pixel tiles and width 10, (-1, 40) gives
    // column -1, row 2, index 19, which is column 9 of row 1.
    const double ix = std::floor(double(v.x) / tile_width);
    const double iy = std::floor(double(v.y) / tile_height);
    const double i = iy * width + ix;
    if (!(i > double(INT32_MIN))) return INT32_MIN;
    if (i >= double(INT32_MAX)) return INT32_MAX;
    return int(i);
}

void TileMap::tilecenter(Vector_* out, int i) const {
    // Computed in long long so that tile size times column cannot overflow int. The halving rounds
    // down: a 5-pixel tile in column 2 has its centre at 10 + 2 = 12, not 12.5.
    const long long cx = (long long)tile_width * (i % width) + tile_width / 2;
    const long long cy = (long long)tile_height * (i / width) + tile_height / 2;
    *out = Vector_{float(cx), float(cy)};
}

const TileSpec* TileMap::spec_at(int i) const {
    // Null for an index outside the map, and for a tile whose spec number is past the table, as
    // with every tile of a freshly constructed map until a spec is added.
    if (i < 0 || i >= size()) return nullptr;
    const uint16_t s = tiles[size_t(i)];
    return s < specs.size() ? &specs[s] : nullptr;
}

uint16_t TileMap::flags_at(int i) const {
    const TileSpec* s = spec_at(i);
    // Missing tiles and specs read as no bits, so they are neither walls nor drawn for code that
    // tests these bits.
    return s ? s->flags : 0;
}

void TileMap::check_position(TilePosition p) const {
    if (!contains(p)) script_error("tile (%d, %d) is outside the %d x %d map", p.x, p.y, width, height);
}

void TileMap::check_spec_index(int i) const {
    // Checks against the table as it stands now, so a spec added by add_spec can be used at once.
    if (i < 0 || size_t(i) >= specs.size())
        script_error("spec index %d out of range (the map has %d specs)", i, nspecs());
}

TileSpec TileMap::get_spec(int i) const {
    check_spec_index(i);
    // A copy: changing it does not touch the map, which only set_spec does.
    return specs[size_t(i)];
}

// Every tile naming this spec changes with it, since tiles hold only the spec number.
void TileMap::set_spec(int i, TileSpec spec) {
    check_spec_index(i);
    specs[size_t(i)] = spec;
    ++revision;
}

void TileMap::add_spec(TileSpec spec) {
    // Tile indices are 16-bit, so 65535 is the highest spec number a tile can hold; the table is
    // kept within that count.
    if (specs.size() >= 65536) script_error("a tile map holds at most 65536 specs");
    specs.push_back(spec);
    ++revision;
}

TilePosition TileMap::vector_tileposition(Vector_ p) const {
    // Through the index, as the path finder sees points: a point left of
    // the map folds into the row below, one right of it into the next row.
    const long long i = vector_index(p);
    // With width 10, a point just right of column 9 in row 2 gives index 30, which becomes column
    // 0 of row 3.
    return TilePosition{int32_t(i % width), int32_t(i / width)};
}

int TileMap::tile_bitmask(TilePosition p) const {
    // Raises before reading, so a script never gets 0 for a tile that is not there. The whole
    // 16-bit word is returned, game bits included.
    check_position(p);
    return flags_at(index(p));
}

Rect_ TileMap::tile_rect(TilePosition p) const {
    check_position(p);
    Vector_ c;
    // Built around tilecenter, so an odd tile size inherits its rounded-down centre.
    tilecenter(&c, index(p));
    Rect_ r;
    rect_centered(&r, &c, float(tile_width), float(tile_height));
    return r;
}

void TileMap::get_walls(Walls* walls) const {
    // The nil check sits here because add_walls calls through the pointer without one. The list is
    // appended to, not cleared.
    if (!walls) script_error("get_walls needs a Walls object, got nil");
    add_walls(walls);
}

void TileMap::set_width(int w) {
    // The setter exists so that a script store of the same value passes; any other value is
    // refused because the tile array's length is fixed.
    if (w != width) script_error("a tile map's width is fixed by its tiles (%d); %d refused", width, w);
}
void TileMap::set_height(int h) {
    if (h != height) script_error("a tile map's height is fixed by its tiles (%d); %d refused", height, h);
}
void TileMap::set_tile_width(int w) {
    // A size change moves every tile's pixel position, so it counts as a visible edit.
    if (w < 1) script_error("tile width must be at least 1, got %d", w);
    tile_width = w;
    ++revision;
}
void TileMap::set_tile_height(int h) {
    if (h < 1) script_error("tile height must be at least 1, got %d", h);
    tile_height = h;
    ++revision;
}

// ---------------------------------------------------------------------------
// Walls

void TileMap::add_walls(Walls* walls) const {
    // Emits walls in a fixed order, which matters because the light caster breaks ties by index:
    // the top and bottom borders, the interior horizontal lines from the bottom up, the left and
    // right borders, then the interior vertical lines from the left.
    const float tw = float(tile_width), th = float(tile_height);
    const float W = float(width) * tw, H = float(height) * th;
    // Goes through flags_at, so a tile naming a missing spec counts as no wall.
    auto wall_bit = [this](int x, int y) { return (flags_at(y * width + x) & TILE_WALL) != 0; };

    walls->add_wall(Vector_{0, H}, Vector_{W, H});
    walls->add_wall(Vector_{0, 0}, Vector_{W, 0});
    // Line r + 1 separates row r from row r + 1, and a run collects neighbouring columns whose two
    // tiles differ in the wall bit. With width 4 and differences at columns 1 and 2, one wall runs
    // from 1 * tw to 3 * tw.
    for (int r = 0; r + 1 < height; ++r) {
        const float y = float(r + 1) * th;
        int start = -1;
        // c reaches width as a stop that counts as no difference, closing any run that reaches the
        // right edge.
        for (int c = 0; c <= width; ++c) {
            const bool differs = c < width && wall_bit(c, r) != wall_bit(c, r + 1);
            if (differs && start < 0) start = c;
            if (!differs && start >= 0) {
                walls->add_wall(Vector_{float(start) * tw, y}, Vector_{float(c) * tw, y});
                start = -1;
            }
        }
    }
    walls->add_wall(Vector_{0, 0}, Vector_{0, H});
    walls->add_wall(Vector_{W, 0}, Vector_{W, H});
    // The same scan turned round: line c + 1 separates column c from column c + 1, and r = height
    // closes any run at the top.
    for (int c = 0; c + 1 < width; ++c) {
        const float x = float(c + 1) * tw;
        int start = -1;
        for (int r = 0; r <= height; ++r) {
            const bool differs = r < height && wall_bit(c, r) != wall_bit(c + 1, r);
            if (differs && start < 0) start = r;
            if (!differs && start >= 0) {
                walls->add_wall(Vector_{x, float(start) * th}, Vector_{x, float(r) * th});
                start = -1;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Sprite lists

namespace {

// Pins a cell coordinate to 0 .. hi, so a view partly or wholly off the map yields a shortened or
// empty range instead of indices outside it.
int clamp_cell(double v, int hi) {
    if (!(v > 0.0)) return 0;  // NaN too
    if (v >= double(hi)) return hi;
    return int(v);
}

}  // namespace

BaseSprite_* TileMap::spritelist(BaseSprite_* list, float x0, float y0, float w, float h,
                                 const Vector_* origin) const {
    // The view's corner relative to the map's origin, in double so that far-apart coordinates keep
    // their precision.
    const double dx = double(x0) - origin->x, dy = double(y0) - origin->y;
    // Columns c0 .. c1 - 1 and rows r0 .. r1 - 1 overlap the view. With 16-pixel tiles, dx = 20
    // and w = 40, c0 = floor(1.25) = 1 and c1 = ceil(3.75) = 4, giving columns 1 to 3.
    const int c0 = clamp_cell(std::floor(dx / tile_width), width);
    const int r0 = clamp_cell(std::floor(dy / tile_height), height);
    const int c1 = clamp_cell(std::ceil((dx + w) / tile_width), width);
    const int r1 = clamp_cell(std::ceil((dy + h) / tile_height), height);
    // Kept as doubles: a view far from the map's origin puts its tiles
    // beyond any integer, and sprite_field stops them at the field's ends.
    const double sx = std::floor(double(origin->x) + double(c0) * tile_width - x0);
    // sx and sy are where cell (c0, r0) lands relative to the view corner, floored to a whole
    // pixel: origin 0 and x0 = 20 with c0 = 1 give 16 - 20 = -4. Each further tile adds one whole
    // tile size to this.
    const double sy = std::floor(double(origin->y) + double(r0) * tile_height - y0);

    Renderer* renderer = ZINDER->renderer;
    // Tile sprites are drawn by the axis-aligned builder, which reads
    // nothing past the size: the record stops there.
    const unsigned record = unsigned(offsetof(BaseSprite_, angle));
    // Sprites are pushed to the front and drawn from the head, so the list
    // is built in the reverse of the drawing order: the top row is drawn
    // first and the bottom row last, each row from left to right. A tile
    // taller or wider than the grid (it grows up and right from its cell)
    // is then covered by the rows below it and the tiles to its right, as
    // map editors draw such tiles.
    for (int r = r0; r < r1; ++r) {
        for (int c = c1 - 1; c >= c0; --c) {
            // Clamping keeps cells inside the map, but spec_at still yields null for a tile naming
            // a missing spec. Such tiles, tiles without the draw bit and tiles without a picture
            // give no sprite.
            const TileSpec* spec = spec_at(r * width + c);
            if (!spec || !(spec->flags & TILE_DRAW) || !spec->entry) continue;
            auto* s = static_cast<BaseSprite_*>(renderer->alloc(record));
            // The position is set after the fill, so it is the one that stands.
            sprite_fillfromentry(s, spec->entry);
            s->x = sprite_field(sx + double(c - c0) * tile_width);
            s->y = sprite_field(sy + double(r - r0) * tile_height);
            spritelist_push(&list, s);
        }
    }
    // The head is the top row's leftmost drawn tile, or the list passed in when no tile is drawn.
    return list;
}

// ---------------------------------------------------------------------------
// Factory

int TileMapFactory::script_from_file(lua_State* L, int self) {
    // The path is the first argument after the factory itself. A load error propagates as a script
    // error before anything is pushed.
    const char* path = zs::check_lstring(L, self + 1);
    // The script reference takes its own count; the loader's goes with `map`.
    Ref<TileMap> map = Ref<TileMap>::adopt(TileMap::from_file(game, path));
    // One result, the map.
    LCpush_lut(L, map.get());
    return 1;
}

// ---------------------------------------------------------------------------
// Script surfaces

ZCLASS_OWN_FACTORY(TileMap, Object,
                   "A grid of tiles loaded from a tile map file "
                   "(`game:create_object(\"TileMapFactory\"):from_file(path)`); draw it with "
                   "CDrawTilemap, search it with TileMapPathfinder. Each tile names a spec (a "
                   "picture and a flags word, see Tile specs). Positions are pixels from the "
                   "map's own corner, row 0 at the bottom, wherever the map is drawn.")
    ZMADE_BY("`game:create_object(\"TileMapFactory\"):from_file(path)`")
    ZGETSET(width_IT, get_width, set_width,
            "Columns of tiles. Fixed by the file: writing another number is an error.")
    ZGETSET(height_IT, get_height, set_height,
            "Rows of tiles. Fixed by the file: writing another number is an error.")
    ZGETSET(tile_width_IP, get_tile_width, set_tile_width,
            "Width of one tile in pixels, at least 1 (an error below). Writing it redraws the "
            "map and changes every position the map reports.")
    ZGETSET(tile_height_IP, get_tile_height, set_tile_height,
            "Height of one tile in pixels, at least 1 (an error below). Writing it redraws the "
            "map and changes every position the map reports.")
    ZMETHOD(nspecs, "How many tile specs the map holds; specs are numbered from 0.")
    ZMETHOD(get_spec, "(index) The tile spec numbered `index`, from 0. Errors when there is no such spec.")
    ZMETHOD(set_spec,
            "(index, spec) Replaces spec `index` (from 0): every tile naming it changes, and "
            "the map is redrawn. Errors when there is no such spec.")
    ZMETHOD(add_spec,
            "(spec) Adds a picture with its flags as the map's last spec, numbered `nspecs()` "
            "before the call (at most 65536 in a map). No tile names it: each tile's spec number "
            "is the one its map file gave it.")
    ZMETHOD(vector_tileposition,
            "(point) The tile under a point in map pixels. Only points on the map give their "
            "tile: one beside the map may wrap into the next row (just right of row 2 gives "
            "column 0 of row 3), one above or below gives a position off the map; none is "
            "an error.")
    ZMETHOD(tile_bitmask,
            "(position) The flags word of the tile's spec (see Tile flag bits). Errors when "
            "the position is outside the map.")
    ZMETHOD(tile_rect,
            "(position) The tile's rectangle in map pixels. With an odd tile size it sits half "
            "a pixel left of (or below) the tile's true edges. Errors when the position is "
            "outside the map.")
    ZMETHOD(get_walls,
            "(walls) Adds the map's wall segments to `walls` (it is not cleared first), in map "
            "pixels: the map's four borders and every run of tile edges with the wall bit (1) "
            "on one side only. Errors when `walls` is nil.")
ZCLASS_END

ZCLASS(TileMapFactory, Object,
       "Loads tile map files: `game:create_object(\"TileMapFactory\")`, then `from_file`.")
    ZMETHOD_NAMED("from_file", script_from_file, Raw,
                  "(path: string) -> TileMap Loads a tile map file (a path such as "
                  "`\"resources/room.map\"`), with the atlases its specs name (through "
                  "`game:atlas`). Errors when the file cannot be opened, is short or damaged, "
                  "or names an atlas or entry that cannot be loaded.")
ZCLASS_END
