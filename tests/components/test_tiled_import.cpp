// The Tiled importer end to end: maps in the editor's formats
// (tests/fixtures/tiled) convert into tile maps, an atlas made by the atlas
// packer and a Lua module, which the engine's `tiled` module builds into
// drawn layers, walls and objects. Flipped tiles, layer offsets, opacity,
// visibility, tile offsets, animated tiles, parallax and stretched tile
// objects are checked on the pixels;
// maps the engine cannot draw are refused with the map and the reason. When
// Tiled's own tmxrasterizer is installed, every orthogonal example map
// Tiled ships, and the fixtures, are drawn and compared with its pictures.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "components/tilemap_drawing.h"
#include "level/tiles.h"
#include "render/image_decode.h"
#include "support/gl_game_test.h"

namespace {

namespace fs = std::filesystem;

const Rgb kRed = {255, 0, 0};
const Rgb kGreen = {0, 255, 0};
const Rgb kBlue = {0, 0, 255};
const Rgb kWhite = {255, 255, 255};
const Rgb kYellow = {255, 255, 0};
const Rgb kCyan = {0, 255, 255};

int shell(const std::string& command, std::string* output) {
    const int status = system((command + " > run.log 2>&1").c_str());
    std::ifstream in("run.log");
    std::stringstream text;
    text << in.rdbuf();
    *output = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class TiledImport : public GLGameTest {
protected:
    fs::path fixtures;

    void SetUp() override {
        GLGameTest::SetUp();
        fixtures = source_dir / "tests" / "fixtures" / "tiled";
    }

    // The engine's own scripts (the `tiled` module), which the executable
    // finds in its resource folder, for a game started by the test.
    std::string with_engine_scripts(const std::string& init_lua) {
        return "package.path = package.path .. ';" + (source_dir / "zinder" / "engine_resources").string() +
               "/?.lua'\n" + init_lua;
    }

    // Runs the importer in the scratch folder: its exit status and output.
    int import(const std::string& map, const std::string& out, std::string* output) {
        const char* exe = getenv("ZINDER_EXE");
        if (!exe || !*exe) {
            ADD_FAILURE() << "ZINDER_EXE names the engine executable; the packer sits beside it";
            return -1;
        }
        const std::string packer = (fs::path(exe).parent_path() / "atlas_packer").string();
        return shell("python3 '" + (source_dir / "tools" / "tiled_import.py").string() + "' --packer '" + packer +
                       "' '" + map + "' " + out,
                   output);
    }
};

TEST_F(TiledImport, AMapConvertsLoadsAndDraws) {
    std::string output;
    ASSERT_EQ(import((fixtures / "room.json").string(), "resources/imported", &output), 0) << output;
    start(
        "function game_init()\n"
        "  local go = world:create_go()\n"
        "  go:pos({100, 100})\n"
        "  draw = go:add_component('CDrawTilemap', {map_filename = 'resources/imported.1.map'})\n"
        "end\n");
    // Tiled's rows run top down: its last row (red red green green) is row 0.
    ok("local m = draw:map()\n"
       "assert(m:width_IT() == 4 and m:height_IT() == 3 and m:tile_width_IP() == 8)\n"
       "local bits = {}\n"
       "for _, p in ipairs({{0, 0}, {2, 0}, {2, 2}, {3, 2}}) do bits[#bits + 1] = m:tile_bitmask(p) end\n"
       "assert(table.concat(bits, ' ') == '3 6 40 0', table.concat(bits, ' '))");
    frame();
    auto centre = [](int x, int y) { return std::pair<int, int>{100 + 8 * x + 4, 100 + 8 * y + 4}; };
    struct {
        int x, y;
        Rgb want;
    } tiles[] = {
        {0, 0, kRed},        {1, 0, kRed},        {2, 0, kGreen},
        {3, 0, kGreen},  // no grey from the frame or spacing
        {0, 1, kGreen},      {1, 1, kRed},        {0, 2, kRed},
        {1, 2, kGreen},      {2, 2, kBackground},  // blue is not drawn
        {3, 2, kBackground},                       // an empty cell
    };
    for (const auto& t : tiles) {
        auto [px, py] = centre(t.x, t.y);
        EXPECT_PIXEL(px, py, t.want) << "tile " << t.x << ", " << t.y;
        EXPECT_PIXEL(px - 3, py + 3, t.want) << "tile " << t.x << ", " << t.y << " near its corner";
    }
}

// features.tmx: an external .tsx tileset (a 4-bit palette, interlaced
// picture) and an external .tsj one (a sub-rectangle of a 16-bit grey
// picture, shifted by a tile offset); a CSV ground layer; in a group moved 8
// pixels right, a zlib layer of flipped tiles and an animated one; a gzip
// layer at half opacity; a hidden layer; an image layer; an object layer.
TEST_F(TiledImport, TheLuaModuleDescribesLayersObjectsAndProperties) {
    std::string output;
    ASSERT_EQ(import((fixtures / "features.tmx").string(), "resources/features", &output), 0) << output;
    ASSERT_EQ(import((fixtures / "old.json").string(), "resources/old", &output), 0) << output;
    start("function game_init() end\n");
    ok("local m = require('features')\n"
       "assert(m.width == 8 and m.height == 4 and m.tile_width == 8 and m.atlas == 'resources/features')\n"
       "assert(m.properties.title == 'Features' and m.properties.level == 3)\n"
       "local names = {}\n"
       "for _, l in ipairs(m.layers) do names[#names + 1] = l.type .. ':' .. l.name end\n"
       "assert(table.concat(names, ' ') == "
       "  'tiles:ground tiles:marks tiles:faded tiles:hidden image:sign objects:things', table.concat(names, ' '))\n"
       "local ground, marks, faded, hidden, sign, things = table.unpack(m.layers)\n"
       // An image layer is a map of one tile, hanging from its top-left corner.
       "assert(sign.file == 'resources/features.5.map' and sign.offset[1] == 56 and sign.offset[2] == 16)\n"
       "assert(ground.file == 'resources/features.1.map' and hidden.file == 'resources/features.4.map')\n"
       "assert(marks.group == 'deco' and marks.offset[1] == 8 and marks.offset[2] == 0)\n"
       "assert(marks.properties.layer == 3)\n"
       // The tile offset (2 right, 2 up) is the layer's, as no other tileset is used there.
       "assert(faded.opacity == 0.5 and faded.offset[1] == 2 and faded.offset[2] == 2)\n"
       "assert(hidden.visible == false and ground.visible == true)\n"
       "local a = marks.animations[1]\n"
       "assert(#marks.animations == 1 and a.frames[1][1] == 't3' and a.frames[1][2] == 200)\n"
       "assert(a.frames[2][1] == 't2' and a.flags == 2)\n"
       "local o = {}\n"
       "for _, x in ipairs(things.objects) do o[x.name] = x end\n"
       // Positions turn over: y up from the map's bottom edge (32 pixels high).
       "assert(o.lamp.shape == 'point' and o.lamp.pos[1] == 20 and o.lamp.pos[2] == 20)\n"
       "assert(o.walker.type == 'creature' and o.walker.size[1] == 8)\n"
       "assert(o.walker.centre[1] == 12 and o.walker.centre[2] == 12)\n"
       "assert(o.walker.properties.speed == 1.5 and o.walker.properties.friendly == true)\n"
       "assert(o.walker.properties.tag == 'a \"quoted\" name')\n"
       "assert(o.zone.shape == 'polygon' and #o.zone.points == 3 and o.zone.points[3][2] == -8)\n"
       "assert(o.statue.shape == 'tile' and o.statue.entry == 't1h' and o.statue.flip == 'h')\n"
       "assert(o.statue.tile_properties.wall == true and o.statue.centre[2] == 4)\n"
       "assert(m.tiles[2].type == 'floor' and m.tiles[4].properties.flags == 64)\n"
       // Tiled before 1.2: tiles keyed by id, properties as plain objects.
       "local old = require('old')\n"
       "assert(old.properties.music == 'calm.ogg' and old.layers[1].properties.depth == 2)\n"
       "assert(old.tiles[2].properties.walk == true)\n"
       "assert(old.layers[2].animations[1].frames[2][1] == 't1')\n");
}

TEST_F(TiledImport, TheBuiltMapDrawsFlipsOffsetsFadesAndAnimates) {
    std::string output;
    ASSERT_EQ(import((fixtures / "features.tmx").string(), "resources/features", &output), 0) << output;
    start(with_engine_scripts(
        "function game_init()\n"
        "  room = require('tiled').build(world, require('features'), {origin = {100, 100}})\n"
        "end\n"));
    frame();
    // Tiled's top row is y 124 to 132 on the screen; the group puts "marks"
    // one tile right. Each flipped tile's four quarters, as Tiled draws them.
    struct {
        const char* flip;
        Rgb top_left, top_right, bottom_left, bottom_right;
    } flips[] = {
        {"none", kRed, kGreen, kBlue, kWhite},
        {"horizontal", kGreen, kRed, kWhite, kBlue},
        {"vertical", kBlue, kWhite, kRed, kGreen},
        {"diagonal", kRed, kBlue, kGreen, kWhite},
        {"all three", kWhite, kGreen, kBlue, kRed},
    };
    for (int k = 0; k < 5; ++k) {
        const int x = 108 + 8 * k;
        EXPECT_PIXEL(x + 2, 130, flips[k].top_left) << flips[k].flip;
        EXPECT_PIXEL(x + 6, 130, flips[k].top_right) << flips[k].flip;
        EXPECT_PIXEL(x + 2, 126, flips[k].bottom_left) << flips[k].flip;
        EXPECT_PIXEL(x + 6, 126, flips[k].bottom_right) << flips[k].flip;
    }
    EXPECT_PIXEL(104, 128, kYellow) << "the ground, left of the moved group";
    // Half-opaque grey 192 over the yellow ground, 2 pixels right of and
    // above its cell; the cell's own corner shows the ground.
    EXPECT_TRUE(near(rgb_at(106, 114), Rgb{224, 224, 96}, 3)) << to_string(rgb_at(106, 114));
    EXPECT_PIXEL(101, 109, kYellow);
    EXPECT_PIXEL(128, 104, kYellow) << "the hidden layer draws nothing";
    EXPECT_PIXEL(160, 120, kBlue) << "the image layer";
    EXPECT_PIXEL(160, 126, kYellow) << "above the image layer";
    // The tile object, flipped: a sprite centred on the object's centre.
    EXPECT_PIXEL(150, 106, kGreen);
    EXPECT_PIXEL(154, 102, kBlue);
    EXPECT_PIXEL(158, 104, kYellow) << "beside it, the ground";

    EXPECT_PIXEL(152, 128, kCyan) << "the animated tile's first frame";
    for (int i = 0; i < 15; ++i) frame(16);
    EXPECT_PIXEL(152, 128, kYellow) << "its second frame, after 200 ms";

    // Walls and walk bits of every layer (hidden ones too) in one map, a
    // wall over walkable ground not walkable; the objects placed in world
    // pixels.
    ok("local bits = {}\n"
       "for _, p in ipairs({{0, 3}, {6, 3}, {0, 1}, {3, 0}}) do bits[#bits + 1] = room.logic:tile_bitmask(p) end\n"
       "assert(table.concat(bits, ' ') == '1 4 68 1', table.concat(bits, ' '))\n"
       "assert(room.named.lamp.pos[1] == 120 and room.named.lamp.pos[2] == 120)\n"
       "assert(#room.objects == 4 and room.named.statue.go ~= nil and room.named.walker.go == nil)\n"
       "assert(room.layer.hidden.draw == nil and room.layer.marks.draw ~= nil)\n"
       "assert(room.finder:findpath(room.logic, {60, 4}, {52, 12}) ~= nil)\n");
}

// parallax.tmx: a yellow ground tile (factor 1) at the bottom-left cell; in
// a group of x factor 0.5, a layer of y factor 0 with a quartered tile two
// cells right; an object layer of the same factors with that tile as an
// object four cells right. The map's parallax origin is 16, 8 (y down).
TEST_F(TiledImport, ParallaxLayersScrollByTheirFactorOfTheCamerasMovement) {
    std::string output;
    ASSERT_EQ(import((fixtures / "parallax.tmx").string(), "resources/parallax", &output), 0) << output;
    start(with_engine_scripts(
        "function game_init()\n"
        "  local m = require('parallax')\n"
        // The group's factor multiplies the layer's; the origin turns y up
        // and is placed with the map.
        "  assert(m.layers[2].parallaxx == 0.5 and m.layers[2].parallaxy == 0 and m.layers[1].parallaxx == nil)\n"
        "  assert(m.parallax_origin[1] == 16 and m.parallax_origin[2] == 24)\n"
        "  local own = require('tiled').build(world, m, {origin = {100, 100}})\n"
        "  local o = own.layer.sky.draw:parallax_origin()\n"
        "  assert(o[1] == 116 and o[2] == 124, o[1] .. ', ' .. o[2])\n"
        "  for _, l in ipairs(own.layers) do if l.go then l.go:delete_me(1) end end\n"
        "  own.named.cloud.go:delete_me(1)\n"
        // Layers lie where the map puts them with the view centred on the
        // window's centre, as the camera starts.
        "  room = require('tiled').build(world, m, {origin = {100, 100}, parallax_origin = {640, 360}})\n"
        "end\n"
        "function look(left, bottom)\n"
        "  camera:world2camera():orthographic_proj(left, left + 1280, bottom, bottom + 720, -1, 1)\n"
        "end\n"));
    frame();
    EXPECT_PIXEL(104, 104, kYellow) << "the ground";
    EXPECT_PIXEL(118, 106, kRed) << "the far tile's top-left quarter";
    EXPECT_PIXEL(134, 106, kRed) << "the far tile object's";

    // The camera moves 40 right and 20 up: the ground goes with the world,
    // the far tile and object half as far in x and stay on the screen in y.
    ok("look(40, 20)");
    frame();
    EXPECT_PIXEL(64, 84, kYellow);
    EXPECT_PIXEL(98, 106, kRed);
    EXPECT_PIXEL(114, 106, kRed);
    EXPECT_PIXEL(78, 86, kBackground) << "where a layer without parallax would be";
    // Factor 1 again: the map goes back where it was built.
    ok("room.layer.sky.draw:parallax({1, 1})");
    frame();
    EXPECT_PIXEL(78, 86, kRed);
    EXPECT_PIXEL(98, 106, kBackground);
}

// stretched.tmx: a quartered tile object of 16 x 24 (its picture is 8 x 8)
// with its bottom-left at map pixel (16, 0), and one at the picture's size.
TEST_F(TiledImport, StretchedTileObjectsDrawAtTheObjectsSize) {
    std::string output;
    ASSERT_EQ(import((fixtures / "stretched.tmx").string(), "resources/stretched", &output), 0) << output;
    start(with_engine_scripts(
        "function game_init()\n"
        "  room = require('tiled').build(world, require('stretched'), {origin = {100, 100}})\n"
        "end\n"));
    frame();
    // 116 to 132 across, 100 to 124 up: each quarter 8 x 12.
    EXPECT_PIXEL(117, 123, kRed);
    EXPECT_PIXEL(131, 123, kGreen);
    EXPECT_PIXEL(117, 101, kBlue);
    EXPECT_PIXEL(131, 101, kWhite);
    EXPECT_PIXEL(123, 113, kRed) << "the top-left quarter reaches 12 pixels down";
    EXPECT_PIXEL(115, 112, kBackground);
    EXPECT_PIXEL(133, 112, kBackground);
    EXPECT_PIXEL(124, 125, kBackground);
    // The other at its picture's size, centred on (152, 120).
    EXPECT_PIXEL(150, 122, kRed);
    EXPECT_PIXEL(154, 118, kWhite);
    EXPECT_PIXEL(152, 125, kBackground);
}

TEST_F(TiledImport, MapsItCannotReadAreRefusedWithTheReason) {
    const std::string tsx_head = R"(<map orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8">)";
    struct {
        const char* name;
        std::string text;
        const char* reason;
    } cases[] = {
        {"bad.json", R"({"orientation": "isometric", "width": 1, "height": 1, "tilewidth": 8, "tileheight": 8})",
         "isometric maps are not read"},
        {"bad.tmx", R"(<map orientation="staggered" width="1" height="1" tilewidth="8" tileheight="8"/>)",
         "staggered maps are not read"},
        {"bad.tmx", R"(<map orientation="hexagonal" width="1" height="1" tilewidth="8" tileheight="8"/>)",
         "hexagonal maps are not read"},
        {"bad.tmx",
         R"(<map orientation="orthogonal" width="1" height="1" tilewidth="8" tileheight="8" infinite="1"/>)",
         "infinite maps are not read"},
        {"bad.tmx", tsx_head + R"(<layer name="deep"><data encoding="base64" compression="zstd">AAAA</data></layer></map>)",
         "layer deep: zstd-compressed data cannot be read"},
        {"bad.json", R"({"orientation": "orthogonal", "width": 2, "height": 1, "tilewidth": 8, "tileheight": 8,
             "layers": [{"type": "tilelayer", "name": "short", "data": [1]}], "tilesets": []})",
         "tile layer short holds 1 cells, the map needs 2"},
        {"bad.json", R"({"orientation": "orthogonal", "width": 1, "height": 1, "tilewidth": 8, "tileheight": 8,
             "layers": [{"type": "tilelayer", "data": [5]}], "tilesets": []})",
         "tile 5 belongs to no tileset"},
        {"bad.tmx", tsx_head + R"(<tileset firstgid="1" source="missing.tsx"/></map>)", "cannot read"},
        {"bad.tmx", "<map orientation=", "not well-formed XML"},
    };
    for (const auto& c : cases) {
        std::ofstream(dir / c.name) << c.text;
        std::string output;
        EXPECT_EQ(import(c.name, "resources/bad", &output), 1) << c.text;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
        EXPECT_NE(output.find(c.name), std::string::npos) << output;
    }
}

// ---------------------------------------------------------------------------
// Against tmxrasterizer

// A map and the layers neither side draws.
struct Reference {
    std::string map;
    std::vector<std::string> hide;
};

class TiledAgainstTiled : public TiledImport {
protected:
    // Draws the imported map in window-sized views and counts the pixels
    // that differ from the reference by more than `tolerance` in a channel.
    // The reference may be wider or taller than the map (layer offsets):
    // both corners it can start at are tried.
    long differing(const DecodedImage& ref, int map_w, int map_h, int tolerance, std::string* where) {
        long best = -1;
        const int extra_w = ref.width - map_w, extra_h = ref.height - map_h;
        for (int sx : {0, extra_w}) {
            for (int sy : {0, extra_h}) {
                long bad = 0;
                std::string first;
                // Reference pixel (rx, ry) shows map pixel (rx - sx, ry - sy), Tiled's y down.
                for (int vy = 0; vy < ref.height; vy += 720) {
                    for (int vx = 0; vx < ref.width; vx += 1280) {
                        // Put reference pixel (vx, vy) at the window's top-left corner.
                        const int ox = sx - vx, oy = 720 - (map_h - (vy - sy));
                        ok("place(" + std::to_string(ox) + ", " + std::to_string(oy) + ")");
                        frame();
                        const int w = std::min(1280, ref.width - vx), h = std::min(720, ref.height - vy);
                        const std::vector<unsigned char> got = gl_read_region(0, 720 - h, w, h);
                        for (int y = 0; y < h; ++y) {
                            for (int x = 0; x < w; ++x) {
                                const unsigned char* r =
                                    ref.pixels + (size_t(vy + y) * size_t(ref.width) + size_t(vx + x)) * 4;
                                const unsigned char* g = &got[(size_t(h - 1 - y) * size_t(w) + size_t(x)) * 4];
                                for (int k = 0; k < 3; ++k) {
                                    const int want = (r[k] * r[3] + kBackground[size_t(k)] * (255 - r[3]) + 127) / 255;
                                    if (std::abs(want - g[k]) > tolerance) {
                                        if (first.empty())
                                            first = "(" + std::to_string(vx + x) + ", " + std::to_string(vy + y) +
                                                    ") wants " + std::to_string(want) + " got " + std::to_string(g[k]);
                                        ++bad;
                                        break;
                                    }
                                }
                            }
                        }
                    }
                }
                if (best < 0 || bad < best) best = bad, *where = first;
            }
        }
        return best;
    }
};

TEST_F(TiledAgainstTiled, MapsDrawAsTiledDrawsThem) {
    if (system("command -v tmxrasterizer > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "tmxrasterizer (Debian's tiled package) is not installed";
    std::vector<Reference> maps = {
        // Tiled 1.8 draws a tile's sub-rectangle as the whole picture.
        {(fixtures / "features.tmx").string(), {"faded"}},
        {(fixtures / "old.json").string(), {}},
    };
    // Every map among Tiled's own examples, with the gzipped ones unpacked:
    // the orthogonal ones are compared, the others must be refused.
    const fs::path examples = "/usr/share/doc/tiled/examples";
    int refused = 0;
    if (fs::is_directory(examples)) {
        std::string output;
        ASSERT_EQ(shell("cp -r " + examples.string() + " examples && find examples -name '*.gz' -exec gunzip {} +",
                        &output),
                  0)
            << output;
        std::vector<std::string> found;
        for (const auto& e : fs::recursive_directory_iterator(dir / "examples")) {
            const std::string ext = e.path().extension().string();
            if ((ext == ".tmx" || ext == ".json") && e.path().parent_path().filename() != "templates")
                found.push_back(e.path().string());
        }
        std::sort(found.begin(), found.end());
        for (const std::string& m : found) {
            if (shell("grep -q 'orientation=\"orthogonal\"\\|\"orientation\":\"orthogonal\"' '" + m + "'",
                      &output) == 0) {
                maps.push_back({m, {}});
                continue;
            }
            EXPECT_EQ(import(m, "resources/refused", &output), 1) << m;
            EXPECT_NE(output.find("maps are not read"), std::string::npos) << output;
            ++refused;
        }
        EXPECT_GE(maps.size(), 10u) << "the orthogonal examples";
        EXPECT_GE(refused, 3) << "isometric, staggered and hexagonal examples";
    }
    start(with_engine_scripts(
        "function game_init() end\n"
        "function show(name, hide)\n"
        "  if shown then for _, l in ipairs(shown.layers) do if l.go then l.go:delete_me(1) end end end\n"
        "  package.loaded[name] = nil\n"
        "  shown = require('tiled').build(world, require(name), {objects = false})\n"
        "  for _, l in ipairs(shown.layers) do\n"
        "    if hide[l.name] and l.draw then l.draw:map(nil) end\n"
        "  end\n"
        "end\n"
        "function object_layers(name)\n"
        "  local names = {}\n"
        "  for _, l in ipairs(require(name).layers) do\n"
        "    if l.type == 'objects' then names[#names + 1] = l.name end\n"
        "  end\n"
        "  return table.concat(names, '\\n')\n"
        "end\n"
        "function place(x, y)\n"
        "  for _, l in ipairs(shown.layers) do\n"
        "    if l.draw then l.go:pos({x + l.offset[1], y + l.offset[2]}); l.draw:map(l.draw:map()) end\n"
        "  end\n"
        "end\n"));
    for (size_t i = 0; i < maps.size(); ++i) {
        const Reference& m = maps[i];
        SCOPED_TRACE(m.map);
        const std::string name = "map" + std::to_string(i);
        std::string output, hide_args, hide_table;
        for (const std::string& h : m.hide) {
            hide_args += " --hide-layer '" + h + "'";
            hide_table += "['" + h + "'] = true, ";
        }
        ASSERT_EQ(import(m.map, "resources/" + name, &output), 0) << output;
        // Object layers hold shapes, which tmxrasterizer outlines and the
        // engine does not draw: neither side draws them.
        std::stringstream objects(eval("object_layers('" + name + "')"));
        for (std::string line; std::getline(objects, line);)
            if (!line.empty()) hide_args += " --hide-layer '" + line + "'";
        ASSERT_EQ(shell("QT_QPA_PLATFORM=offscreen tmxrasterizer --no-smoothing" + hide_args + " '" + m.map + "' " +
                            name + ".png",
                        &output),
                  0)
            << output;
        DecodedImage ref;
        char error[256];
        ASSERT_TRUE(image_decode_file((name + ".png").c_str(), &ref, error, sizeof error)) << error;
        ASSERT_EQ(ref.channels, 4);
        ok("show('" + name + "', {" + hide_table + "})");
        const int map_w = int(number("shown.logic:width_IT() * shown.logic:tile_width_IP()"));
        const int map_h = int(number("shown.logic:height_IT() * shown.logic:tile_height_IP()"));
        std::string where;
        const long bad = differing(ref, map_w, map_h, 8, &where);
        // A handful: tmxrasterizer's fading rounds its own way.
        EXPECT_LE(bad, 16) << bad << " of " << long(ref.width) * ref.height << " pixels differ, first at " << where;
        image_pixels_free(ref.pixels);
    }
}

}  // namespace
