// CDrawTilemap and CGradientScreenRect, drawn through a running world and
// read back pixel by pixel: where a map lands, when it is rebuilt, and the
// colours of a gradient's corners.
#include "level/tiles.h"
#include "support/gl_game_test.h"
#include "components/tilemap_drawing.h"

namespace {

const Rgb kGreen = {0, 255, 0};
const Rgb kRed = {255, 0, 0};
const Rgb kBlue = {0, 0, 255};
const Rgb kWhite = {255, 255, 255};

void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// One spec of a map file: a picture (atlas and entry, empty for none) and flags.
struct Spec {
    std::string atlas, entry;
    unsigned flags;
};

// A map file of `width` x `height` tiles of 16 x 16: tile i (row by row
// from the bottom) names spec tiles[i].
void write_map(const std::filesystem::path& path, unsigned width, unsigned height, const std::vector<Spec>& specs,
               const std::vector<unsigned>& tiles) {
    std::vector<uint8_t> b;
    for (unsigned v : {width, height, 16u, 16u, unsigned(specs.size())}) put16(b, v);
    auto name = [&b](const std::string& s) {
        for (size_t i = 0; i < 32; ++i) b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
    };
    for (const Spec& spec : specs) {
        name(spec.atlas);
        name(spec.entry);
        put16(b, spec.flags);
    }
    for (unsigned t : tiles) put16(b, t);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A 10 x 8 map of 16 x 16 tiles, all drawn from atlas resources/green
// except tile (9, 7), which is a wall that is not drawn.
void write_room_map(const std::filesystem::path& path) {
    std::vector<unsigned> tiles(80, 0);
    tiles[79] = 1;
    write_map(path, 10, 8, {{"resources/green", "green", TILE_DRAW | TILE_WALK}, {"", "", TILE_WALL}}, tiles);
}

class TileDrawing : public GLGameTest {
protected:
    void start_with_map(const std::string& body) {
        write_png("green", 16, 16, kGreen);
        write_room_map(dir / "resources" / "room.map");
        start(
            "function game_init()\n"
            "  go = world:create_go()\n" +
            body + "end\n");
    }
};

TEST_F(TileDrawing, AMapIsDrawnWholeAtTheOriginAndAwayFromIt) {
    start_with_map(
        "  draw = go:add_component('CDrawTilemap', {map_filename = 'resources/room.map'})\n"
        "  local away = world:create_go()\n"
        "  away:pos({400.7, 300.2})\n"
        "  away:add_component('CDrawTilemap', {map = draw:map(), offset = {32, 0}})\n");
    EXPECT_EQ(global_object<CDrawTilemap>("draw")->map->width, 10);
    ok("assert(draw:map_filename() == '<not preserved>')");
    frame();
    // At the origin: 160 x 128 pixels, less the undrawn top-right tile.
    EXPECT_PIXEL(2, 2, kGreen);
    EXPECT_PIXEL(157, 2, kGreen);
    EXPECT_PIXEL(2, 125, kGreen);
    EXPECT_PIXEL(140, 125, kGreen);
    EXPECT_PIXEL(152, 120, kBackground);  // the wall tile
    EXPECT_PIXEL(163, 8, kBackground);
    EXPECT_PIXEL(8, 131, kBackground);
    // Away: from (432, 300), its last two columns included.
    EXPECT_PIXEL(434, 302, kGreen);
    EXPECT_PIXEL(589, 302, kGreen);
    EXPECT_PIXEL(572, 425, kGreen);
    EXPECT_PIXEL(429, 302, kBackground);
    EXPECT_PIXEL(595, 302, kBackground);
}

TEST_F(TileDrawing, TheMapStaysWhereItWasBuiltUntilItIsGivenAgainOrEdited) {
    start_with_map("  draw = go:add_component('CDrawTilemap', {map_filename = 'resources/room.map'})\n");
    auto* draw = global_object<CDrawTilemap>("draw");
    frame();
    frame();
    EXPECT_EQ(draw->rebuilds, 1u) << "an unchanged map is not rebuilt";
    EXPECT_PIXEL(8, 8, kGreen);

    ok("go:pos({500, 200})");
    frame();
    EXPECT_EQ(draw->rebuilds, 1u);
    EXPECT_PIXEL(8, 8, kGreen) << "drawn where it was built";
    EXPECT_PIXEL(508, 208, kBackground);

    ok("draw:map(draw:map())");
    frame();
    EXPECT_EQ(draw->rebuilds, 2u);
    EXPECT_PIXEL(8, 8, kBackground);
    EXPECT_PIXEL(508, 208, kGreen);

    // An edit to the map's specs shows in the next frame: the wall drawn.
    ok("local m = draw:map(); local s = m:get_spec(0); m:set_spec(1, {s[1], 3})");
    frame();
    EXPECT_EQ(draw->rebuilds, 3u);
    EXPECT_PIXEL(500 + 152, 200 + 120, kGreen);

    // A file that cannot be loaded is a script error and the map stays.
    ok("assert(not pcall(function() draw:map_filename('resources/none.map') end))");
    ok("draw:map(nil)");
    frame();
    EXPECT_PIXEL(508, 208, kBackground);
}

// A map much larger than the window sends only the tiles that can show,
// and every tile that shows is drawn: at the window's corners through a
// scrolled view and through a turned, zoomed one; and, on a second map over
// it, a tile taller than its cell whose cell is below the view but whose
// picture reaches into it.
TEST_F(TileDrawing, OnlyTheTilesThatCanShowAreSentAndAllThatShowAre) {
    constexpr unsigned kWidth = 200, kHeight = 150;
    write_png("green", 16, 16, kGreen);
    write_png("tall", 16, 48, kRed);
    write_map(dir / "resources" / "big.map", kWidth, kHeight, {{"resources/green", "green", TILE_DRAW}},
              std::vector<unsigned>(kWidth * kHeight, 0));
    std::vector<unsigned> tiles(kWidth * kHeight, 0);
    tiles[35 * kWidth + 70] = 1;  // its cell is y 560 to 576, its picture reaches y 608
    write_map(dir / "resources" / "tall.map", kWidth, kHeight, {{"", "", 0}, {"resources/tall", "tall", TILE_DRAW}},
              tiles);
    start(
        "function game_init()\n"
        "  local go = world:create_go()\n"
        "  draw = go:add_component('CDrawTilemap', {map_filename = 'resources/big.map'})\n"
        "  tall = go:add_component('CDrawTilemap', {map_filename = 'resources/tall.map', layer = 4})\n"
        "  camera:world2camera():orthographic_proj(1000, 2280, 600, 1320, -1, 1)\n"
        "end\n");
    const TileMapRenderer* renderer = global_object<CDrawTilemap>("draw")->renderer;
    frame();
    // 80 x 45 tiles show; the rows and columns at the view's edges may be sent too.
    EXPECT_GE(renderer->drawn_tiles, 80 * 45);
    EXPECT_LE(renderer->drawn_tiles, 83 * 48);
    for (int x : {0, 1279})
        for (int y : {0, 719}) EXPECT_PIXEL(x, y, kGreen);
    EXPECT_EQ(global_object<CDrawTilemap>("tall")->renderer->drawn_tiles, 1);
    EXPECT_PIXEL(128, 4, kRed) << "the tall tile's top, from a row below the view";
    EXPECT_PIXEL(128, 12, kGreen);

    // Turned by 0.5 radians about the map's middle and zoomed in twice.
    ok("local rot = game:create_object('Matrix44')\n"
       "rot:rotation(0.5)\n"
       "local c, s = math.cos(0.5), math.sin(0.5)\n"
       "local x, y = 1600 * c - 1200 * s, 1600 * s + 1200 * c\n"
       "local proj = game:create_object('Matrix44')\n"
       "proj:orthographic_proj(x - 320, x + 320, y - 180, y + 180, -1, 1)\n"
       "camera:world2camera(proj:multiply(rot))\n");
    frame();
    EXPECT_GT(renderer->drawn_tiles, 0);
    EXPECT_LE(renderer->drawn_tiles, 50 * 40) << "the turned view's bounds, not the map";
    EXPECT_EQ(global_object<CDrawTilemap>("tall")->renderer->drawn_tiles, 0);
    for (int x : {0, 1279})
        for (int y : {0, 719}) EXPECT_PIXEL(x, y, kGreen);
}

TEST_F(TileDrawing, AGradientShowsEachCornersColour) {
    write_png("white", 4, 4, kWhite);
    start(
        "function game_init()\n"
        "  world:create_go():add_component('CGradientScreenRect', {\n"
        "    entry = game:atlas_entry('resources/white', 'white'),\n"
        "    bl_p = {100, 100}, br_p = {300, 100}, tr_p = {300, 300}, tl_p = {100, 300},\n"
        "    bl_c = {1, 0, 0, 1}, br_c = {0, 1, 0, 1}, tr_c = {0, 0, 1, 1}, tl_c = {1, 1, 1, 1}})\n"
        "  world:create_go():add_component('CGradientScreenRect', {bl_p = {500, 100}, tr_p = {600, 200}})\n"
        "end\n");
    frame();
    // One pixel in from each corner the interpolation has moved about one
    // percent towards the neighbours: 4 levels allowed.
    struct {
        int x, y;
        Rgb want;
    } corners[] = {{101, 100, kRed}, {298, 100, kGreen}, {299, 298, kBlue}, {100, 299, kWhite}};
    for (const auto& c : corners)
        EXPECT_TRUE(near(rgb_at(c.x, c.y), c.want, 4))
            << c.x << ", " << c.y << ": " << to_string(rgb_at(c.x, c.y));
    EXPECT_PIXEL(200, 99, kBackground);
    EXPECT_PIXEL(550, 150, kBackground) << "no entry: nothing drawn";
}

}  // namespace
