// The Tiled importer end to end: the small map in tests/fixtures/tiled (a
// tileset cut from one picture with a margin and spacing, and an external
// tileset of a separate picture) converts into a tile map and an atlas made
// by the atlas packer, which load and draw the right way up with their
// flags; a map the importer cannot read is refused with its reason.
#include <sys/wait.h>

#include <sstream>

#include "level/tiles.h"
#include "support/gl_game_test.h"
#include "components/tilemap_drawing.h"

namespace {

const Rgb kRed = {255, 0, 0};
const Rgb kGreen = {0, 255, 0};

class TiledImport : public GLGameTest {
protected:
    // Runs the importer in the scratch folder; its exit status and output.
    int import(const std::string& map, std::string* output) {
        const char* exe = getenv("ZINDER_EXE");
        if (!exe || !*exe) {
            ADD_FAILURE() << "ZINDER_EXE names the engine executable; the packer sits beside it";
            return -1;
        }
        const std::string packer = (std::filesystem::path(exe).parent_path() / "atlas_packer").string();
        const std::string command = "python3 '" + (source_dir / "tools" / "tiled_import.py").string() +
                                    "' --packer '" + packer + "' --atlas-name resources/imported '" + map +
                                    "' resources/imported.map resources/imported > import.log 2>&1";
        const int status = system(command.c_str());
        std::ifstream in(dir / "import.log");
        std::stringstream text;
        text << in.rdbuf();
        *output = text.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(TiledImport, AMapConvertsLoadsAndDraws) {
    std::string output;
    ASSERT_EQ(import((source_dir / "tests" / "fixtures" / "tiled" / "room.json").string(), &output), 0)
        << output;
    start(
        "function game_init()\n"
        "  local go = world:create_go()\n"
        "  go:pos({100, 100})\n"
        "  draw = go:add_component('CDrawTilemap', {map_filename = 'resources/imported.map'})\n"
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

TEST_F(TiledImport, MapsItCannotReadAreRefusedWithTheReason) {
    struct {
        const char* json;
        const char* reason;
    } cases[] = {
        {R"({"orientation": "isometric", "width": 1, "height": 1, "tilewidth": 8, "tileheight": 8})",
         "only orthogonal maps"},
        {R"({"orientation": "orthogonal", "width": 2, "height": 1, "tilewidth": 8, "tileheight": 8,
             "layers": [{"type": "tilelayer", "data": [1]}], "tilesets": []})",
         "holds 1 cells, the map needs 2"},
        {R"({"orientation": "orthogonal", "width": 1, "height": 1, "tilewidth": 8, "tileheight": 8,
             "layers": [{"type": "tilelayer", "data": [5]}], "tilesets": []})",
         "tile 5 belongs to no tileset"},
        {R"({"orientation": "orthogonal", "width": 1, "height": 1, "tilewidth": 8, "tileheight": 8, "layers": []})",
         "exactly one tile layer"},
    };
    for (const auto& c : cases) {
        std::ofstream(dir / "bad.json") << c.json;
        std::string output;
        EXPECT_EQ(import("bad.json", &output), 1) << c.json;
        EXPECT_NE(output.find(c.reason), std::string::npos) << output;
        EXPECT_NE(output.find("bad.json"), std::string::npos) << output;
    }
}

}  // namespace
