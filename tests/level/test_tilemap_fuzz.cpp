// Tile map files damaged by a fixed-seed generator (cuts at every length,
// huge 16-bit sizes and counts, random byte edits) through the real loader:
// each loads a map that keeps the loader's invariants (every tile names a
// spec, the tile count is width x height) or is a script error naming the
// file. Rounds and seed: tests/support/fuzz.h.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>

#include "level/walls.h"
#include "support/fuzz.h"
#include "tile_fixture.h"

namespace {

TEST_F(TileGameTest, FuzzedMapFilesLoadWholeOrFailNamingTheFile) {
    start();
    // 4 x 3 tiles of 16 x 12, three specs: two atlas entries and none.
    const fuzz::Bytes sample = tilemap_bytes(4, 3, 16, 12, {{"tiles", "a", 2}, {"tiles", "b", 0}, {"", "", 1}},
                                             {0, 1, 2, 0, 1, 1, 0, 2, 2, 2, 1, 0});
    std::mt19937 rng(fuzz::seed());
    fuzz::Watchdog watchdog(std::chrono::seconds(20));
    long loaded = 0, refused = 0;
    fuzz::damage(sample, fuzz::rounds(400), rng, [&](const fuzz::Bytes& b, const std::string& how) {
        watchdog.now("tile map, " + how);
        const std::string path = write_map("fuzzed.map", b);
        TileMap* m = nullptr;
        try {
            m = TileMap::from_file(g, path.c_str());
        } catch (const ScriptError& e) {
            ASSERT_NE(std::string(e.what()).find("resources/fuzzed.map"), std::string::npos) << how << ": " << e.what();
            ++refused;
            return;
        }
        ASSERT_GE(m->width, 1) << how;
        ASSERT_GE(m->height, 1) << how;
        ASSERT_EQ(m->tiles.size(), size_t(m->width) * size_t(m->height)) << how;
        for (uint16_t t : m->tiles) ASSERT_LT(size_t(t), m->specs.size()) << how;
        Walls walls;
        m->get_walls(&walls);  // reads every tile and spec
        m->release();
        ++loaded;
    });
    printf("damaged tile maps: %ld loaded, %ld refused\n", loaded, refused);
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
