// Tile maps: wall extraction, the loader and its refusals, queries and the
// script surface, sprite lists for view rectangles.
#include <gtest/gtest.h>

#include <sstream>

#include "level/walls.h"
#include "render/sprite.h"
#include "tile_fixture.h"

namespace {

// A map from rows of text, top row first: '#' a tile with the wall bit,
// '.' one without. Spec 0 is floor, spec 1 wall; both drawn.
TileMap* map_from_rows(const std::vector<std::string>& rows, int tw, int th) {
    // Width comes from the first row and height from the row count, so rows must be non-empty and
    // all the same length; the tile vector is indexed y * w + x, row by row from the bottom.
    const int h = int(rows.size()), w = int(rows[0].size());
    auto* m = new TileMap(w, h, tw, th);
    m->add_spec(TileSpec{nullptr, TILE_DRAW | TILE_WALK});
    m->add_spec(TileSpec{nullptr, TILE_DRAW | TILE_WALL});
    // Text row h - 1 - y is read for tile row y, so the first string becomes the highest row: with
    // {"#.", ".."} the wall lands at tile (0, 1), not (0, 0).
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            m->tiles[size_t(y * w + x)] = rows[size_t(h - 1 - y)][size_t(x)] == '#' ? 1 : 0;
    return m;
}

// Each wall is printed as "(ax,ay)-(bx,by) " with a trailing space, so a whole list compares
// against one concatenated expected string.
std::string segments(const Walls& walls) {
    std::ostringstream out;
    for (const Wall& wall : walls.walls)
        out << "(" << wall.a.x << "," << wall.a.y << ")-(" << wall.b.x << "," << wall.b.y << ") ";
    return out.str();
}

// The expected order, read off the cases: top border, bottom border, then horizontal edges by
// rising y, then the left and right borders, then vertical edges by rising x. Adjacent differing
// tiles on one line merge into a single run. In "####" over "....", the four edges at y = 16
// become (0,16)-(64,16).
TEST(TileWalls, ExtractionGivesBordersThenMaximalRunsInOrder) {
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int tw, th;
        const char* expected;
    } cases[] = {
        {"one tile: the four borders, top, bottom, left, right",
         {"."},
         16,
         16,
         "(0,16)-(16,16) (0,0)-(16,0) (0,0)-(0,16) (16,0)-(16,16) "},
        {"a solid top row over a clear one: one edge across the whole width",
         {"####", "...."},
         16,
         16,
         "(0,32)-(64,32) (0,0)-(64,0) (0,16)-(64,16) (0,0)-(0,32) (64,0)-(64,32) "},
        {"one solid tile in the middle: its four sides",
         {"...", ".#.", "..."},
         16,
         16,
         "(0,48)-(48,48) (0,0)-(48,0) (16,16)-(32,16) (16,32)-(32,32) (0,0)-(0,48) (48,0)-(48,48) "
         "(16,16)-(16,32) (32,16)-(32,32) "},
        {"runs on one line stay apart; tiles wider than tall",
         {"#.#.#", "....."},
         16,
         8,
         "(0,16)-(80,16) (0,0)-(80,0) (0,8)-(16,8) (32,8)-(48,8) (64,8)-(80,8) (0,0)-(0,16) (80,0)-(80,16) "
         "(16,8)-(16,16) (32,8)-(32,16) (48,8)-(48,16) (64,8)-(64,16) "},
        {"a run open at the last column and the last row ends at the border",
         {".#", "##"},
         10,
         10,
         "(0,20)-(20,20) (0,0)-(20,0) (0,10)-(10,10) (0,0)-(0,20) (20,0)-(20,20) (10,10)-(10,20) "},
    };
    for (const auto& c : cases) {
        TileMap* m = map_from_rows(c.rows, c.tw, c.th);
        Walls walls;
        // A wall placed beforehand must survive and stay first; extraction that cleared the list
        // would drop it and fail every case.
        walls.add_wall(Vector_{1, 2}, Vector_{3, 4});  // kept: extraction appends
        m->add_walls(&walls);
        EXPECT_EQ(segments(walls), std::string("(1,2)-(3,4) ") + c.expected) << c.name;
        m->release();
    }
}

TEST(TileQueries, PositionsFoldThroughTheIndexAndRectsCentreOnTheTile) {
    TileMap m(10, 10, 16, 16);
    // (-1, 0) is index -1, folded to (-1, 0); (160, 16) is index 20: (0, 2), not (10, 1).
    TilePosition p = m.vector_tileposition(Vector_{-1, 0});
    EXPECT_EQ(p.x, -1);
    EXPECT_EQ(p.y, 0);
    p = m.vector_tileposition(Vector_{160, 16});
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 2);
    Rect_ r = m.tile_rect(TilePosition{0, 0});
    EXPECT_EQ(r.minx, 0.0f);
    EXPECT_EQ(r.maxy, 16.0f);
    // With 15-pixel tiles the rect is still 15 wide but starts at -0.5 rather than 0, while
    // 16-pixel tiles start exactly at 0.
    TileMap odd(10, 10, 15, 15);
    r = odd.tile_rect(TilePosition{0, 0});
    EXPECT_EQ(r.minx, -0.5f);
    EXPECT_EQ(r.miny, -0.5f);
    EXPECT_EQ(r.maxx, 14.5f);
    EXPECT_EQ(r.maxy, 14.5f);
    // A constructed map's tiles name spec 0, which an empty table lacks: no flags.
    EXPECT_EQ(m.flags_at(0), 0);
    // Indexes below zero and past the 100 tiles are expected to give 0 as well, not to read
    // outside the tile vector.
    EXPECT_EQ(m.flags_at(-1), 0);
    EXPECT_EQ(m.flags_at(100), 0);
}

TEST(TileSprites, ViewRectangleSelectsTilesAndPlacesThemRelativeToIt) {
    install_inline_renderer();
    FrameScope frame;
    TileMap* m = map_from_rows({"#.#", "..."}, 16, 16);
    static ImageResource_ image{};
    SpriteAtlas_ atlas{&image, 0, nullptr};
    SpriteAtlasEntry_ entry{&atlas, 16, 16, 0, 1, 1, 0, "t"};
    m->specs[0].entry = &entry;
    m->specs[1].entry = &entry;
    // Only floor tiles stay drawable, so of "#.#" over "..." four tiles qualify. The first drawn
    // is the top-row middle floor at (16, 16), because the top row comes first.
    m->specs[1].flags &= uint16_t(~TILE_DRAW);  // walls are not drawn
    const Vector_ origin{0, 0}, away{100, 50};

    struct Case {
        const char* name;
        float x0, y0, w, h;
        const Vector_* origin;
        int count;
        // In the bottom-right case the view starts at (33, 1), so tile (32, 0) sits at (-1, -1)
        // relative to it. In the offset-map case, a view ending at (116, 60) only reaches the
        // bottom-left tile at (100, 50). In the far-left case, positions relative to -1e30 exceed
        // 16 bits and are expected to read INT16_MAX rather than a wrapped value.
        int head_x, head_y;  // the first tile drawn heads the list
    } cases[] = {
        {"covering the map: every drawn tile", 0, 0, 48, 32, &origin, 4, 16, 16},
        {"left of the map", -100, 0, 50, 32, &origin, 0, 0, 0},
        {"below the map", 0, -100, 48, 50, &origin, 0, 0, 0},
        {"the bottom-right tile only, relative to the view", 33, 1, 10, 10, &origin, 1, -1, -1},
        {"a map placed away from the origin, viewed where it is", 100, 50, 48, 32, &away, 4, 16, 16},
        {"the same map viewed at the origin loses what lies outside", 0, 0, 116, 60, &away, 1, 100, 50},
        {"a view starting far to the left stops its tiles at the field's end", -1e30f, 0, 2e30f, 32, &origin,
         4, INT16_MAX, 16},
    };
    for (const auto& c : cases) {
        BaseSprite_* list = m->spritelist(nullptr, c.x0, c.y0, c.w, c.h, c.origin);
        // An empty selection returns no list at all; otherwise the head's count holds the length
        // of the whole list.
        const int count = list ? list->count : 0;
        EXPECT_EQ(count, c.count) << c.name;
        if (list && c.count) {
            EXPECT_EQ(list->x, c.head_x) << c.name;
            EXPECT_EQ(list->y, c.head_y) << c.name;
            EXPECT_EQ(list->w, 16) << c.name;
        }
    }
    m->release();
}

TEST(TileSprites, DrawOrderIsTopRowFirstEachRowLeftToRight) {
    // Tiles larger than the grid overlap their neighbours: the one to the
    // right and the row below must be drawn later, over them.
    install_inline_renderer();
    FrameScope frame;
    TileMap* m = map_from_rows({"..", ".."}, 16, 16);
    static ImageResource_ image{};
    SpriteAtlas_ atlas{&image, 0, nullptr};
    // A 24-pixel image on a 16-pixel grid spills 8 pixels into the neighbour to the right and the
    // row below, which is why the order matters.
    SpriteAtlasEntry_ entry{&atlas, 24, 24, 0, 1, 1, 0, "big"};
    m->specs[0].entry = &entry;
    const Vector_ origin{0, 0};
    std::vector<std::pair<int, int>> drawn;
    for (BaseSprite_* s = m->spritelist(nullptr, 0, 0, 32, 32, &origin); s; s = s->next)
        drawn.emplace_back(s->x, s->y);
    // Tile row 1 (y = 16) comes before row 0, and within a row x rises.
    const std::vector<std::pair<int, int>> want = {{0, 16}, {16, 16}, {0, 0}, {16, 0}};
    EXPECT_EQ(drawn, want);
    m->release();
}

// ---------------------------------------------------------------------------
// Loading

// 3 x 2 map of 16 x 8 tiles: spec 0 has no entry, spec 1 is tiles/b.
std::vector<uint8_t> small_map() {
    // Spec 0 has flags 4 and spec 1 flags 0x0103, which is 259. Tiles run row by row from the
    // bottom: row 0 holds 0 1 0, row 1 holds 1 1 0.
    return tilemap_bytes(3, 2, 16, 8, {{"", "", 4}, {"tiles", "b", 0x0103}}, {0, 1, 0, 1, 1, 0});
}

TEST_F(TileGameTest, LoadsAFileAndScriptsReadAndEditIt) {
    start();
    write_map("room.map", small_map());
    // Script positions are tile coordinates, and 2.9 picks column 2. Tile (2, 1) names spec 0, so
    // its bitmask is 4. The rect of tile (1, 1) with 16 x 8 tiles spans 16..32 by 8..16.
    ok("factory = game:create_object('TileMapFactory')\n"
       "map = factory:from_file('resources/room.map')\n"
       "size = {map:width_IT(), map:height_IT(), map:tile_width_IP(), map:tile_height_IP(), map:nspecs()}\n"
       "empty = map:get_spec(0)\n"
       "spec = map:get_spec(1)\n"
       "flags = {map:tile_bitmask({0, 0}), map:tile_bitmask({1, 0}), map:tile_bitmask({2.9, 1})}\n"
       "rect = map:tile_rect({1, 1})\n"
       "walls = game:create_object('Walls')\n"
       "map:get_walls(walls)\n"
       "map:add_spec({spec[1], 9})\n"
       "added = {map:nspecs(), map:get_spec(2)[2]}\n"
       "map:set_spec(0, {spec[1], 7})\n");
    EXPECT_EQ(run("assert(table.concat(size, ' ') == '3 2 16 8 2', table.concat(size, ' '))"), "");
    EXPECT_EQ(run("assert(empty[1] == nil and empty[2] == 4)"), "");
    EXPECT_EQ(run("assert(spec[1].w == 16 and spec[2] == 259)"), "");
    EXPECT_EQ(run("assert(table.concat(flags, ' ') == '4 259 4', table.concat(flags, ' '))"), "");
    EXPECT_EQ(run("assert(table.concat(rect, ' ') == '16 8 32 16', table.concat(rect, ' '))"), "");
    EXPECT_EQ(run("assert(added[1] == 3 and added[2] == 9)"), "");
    // Tile (0, 0) names spec 0, which set_spec rewrote with flags 7. Tiles hold spec indexes, so
    // editing a spec changes every tile that names it.
    EXPECT_EQ(run("assert(map:tile_bitmask({0, 0}) == 7)"), "");
    EXPECT_EQ(number("walls:nwalls()"), 4 + 1 + 2);  // borders, one row run, two column edges
}

TEST_F(TileGameTest, ScriptMistakesAreErrorsThatChangeNothing) {
    start();
    write_map("room.map", small_map());
    ok("map = game:create_object('TileMapFactory'):from_file('resources/room.map')\n"
       "entry = map:get_spec(1)[1]\n");
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"map:get_spec(2)", "spec index 2 out of range"},
        {"map:get_spec(-1)", "spec index -1 out of range"},
        {"map:set_spec(5, {entry, 1})", "spec index 5 out of range"},
        {"map:tile_bitmask({3, 0})", "tile (3, 0) is outside the 3 x 2 map"},
        {"map:tile_bitmask({0, -1})", "outside"},
        {"map:tile_rect({0, 2})", "outside"},
        {"map:tile_bitmask(5)", "tile position expected, got number"},
        {"map:add_spec(5)", "tile spec {entry, flags} expected, got number"},
        {"map:add_spec({5, 1})", "tile spec entry [1]: atlas entry expected, got number"},
        {"map:add_spec({{}, 1})", "does not have lightuserdata at `entry'"},
        {"map:add_spec({entry, 70000})", "0 to 65535"},
        {"map:get_walls(nil)", "needs a Walls object"},
        {"map:width_IT(4)", "width is fixed"},
        {"map:height_IT(100)", "height is fixed"},
        {"map:tile_width_IP(0)", "at least 1"},
        {"game:create_object('TileMap')", "TileMap"},
    };
    // Each case runs in a fresh frame and checks that run returns error text containing the
    // expected fragment. The code runs again only to show the message when the check fails.
    for (const auto& c : cases) {
        FrameScope f;
        EXPECT_NE(run(c.code).find(c.error), std::string::npos) << c.code << ": " << run(c.code);
    }
    // After every refused call above, the spec count, width and tile width are still the loaded
    // ones.
    EXPECT_EQ(run("assert(map:nspecs() == 2 and map:width_IT() == 3 and map:tile_width_IP() == 16)"), "");
    // Setting the width to its current value is accepted, and tile width, unlike width and height,
    // stays writable.
    EXPECT_EQ(run("map:width_IT(3); map:tile_width_IP(4); assert(map:tile_width_IP() == 4)"), "");
}

// Writes n big-endian into bytes 8 and 9; the "65535 specs" case below shows these bytes hold the
// spec count in the layout tilemap_bytes writes.
std::vector<uint8_t> with_spec_count(std::vector<uint8_t> bytes, unsigned n) {
    bytes[8] = uint8_t(n >> 8);
    bytes[9] = uint8_t(n);
    return bytes;
}

// Every damage is refused with a message naming the file; nothing is read
// past what the file holds.
TEST_F(TileGameTest, DamagedFilesAreRefusedWithTheirFault) {
    start();
    const std::vector<uint8_t> good = small_map();
    std::string path = write_map("good.map", good);
    {
        // The intact file must load before any damage is tried, so a refusal below comes from the
        // damage; tile 1 names spec 1 per small_map.
        TileMap* m = TileMap::from_file(g, path.c_str());
        EXPECT_EQ(m->tiles[1], 1);
        m->release();
    }
    // Cut at every length short of the whole.
    for (size_t n = 0; n < good.size(); ++n) {
        path = write_map("cut.map", std::vector<uint8_t>(good.begin(), good.begin() + long(n)));
        try {
            TileMap::from_file(g, path.c_str())->release();
            ADD_FAILURE() << "a file cut at " << n << " bytes loaded";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find("tile map resources/cut.map"), std::string::npos)
                << n << ": " << e.what();
        }
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* error;
    } cases[] = {
        {"a size whose tiles the file cannot hold", tilemap_bytes(65535, 65535, 16, 16, {}, {0}),
         "65535 x 65535 tiles need"},
        {"a spec count the file cannot hold", with_spec_count(tilemap_bytes(1, 1, 16, 16, {}, {0}), 0xffff),
         "65535 specs"},
        {"no tiles", tilemap_bytes(0, 4, 16, 16, {}, {}), "has no tiles (0 x 4)"},
        {"an empty tile size", tilemap_bytes(1, 1, 16, 0, {{"", "", 0}}, {0}), "empty tile size"},
        {"a tile index past the table of tile specs", tilemap_bytes(2, 1, 16, 16, {{"", "", 0}}, {0, 1}),
         "tile (1, 0) names spec 1, but there are 1"},
        {"an atlas that cannot be loaded", tilemap_bytes(1, 1, 16, 16, {{"missing", "a", 2}}, {0}),
         "atlas missing cannot be loaded: failed to load missing.png"},
        {"an entry the atlas lacks", tilemap_bytes(1, 1, 16, 16, {{"tiles", "zz", 2}}, {0}),
         "atlas tiles has no entry zz"},
    };
    for (const auto& c : cases) {
        path = write_map("bad.map", c.bytes);
        try {
            TileMap::from_file(g, path.c_str())->release();
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find("resources/bad.map"), std::string::npos) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << c.name << ": " << e.what();
        }
    }
    FrameScope f;
    // A missing file through the script factory is reported as an error that names the path,
    // rather than raised as a C++ exception to the test.
    EXPECT_EQ(run("game:create_object('TileMapFactory'):from_file('resources/nowhere.map')")
                      .find("couldn't open resources/nowhere.map") != std::string::npos,
              true);
}

}  // namespace
