// Tile map test support: tile map files written byte by byte, and a game
// whose atlas loader makes atlases in memory (no picture, no GL), so maps
// that name atlases load without a window. An atlas named "missing" fails
// to load the way a missing picture does.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "level/tiles.h"
#include "core/seam.h"
#include "core/zinder.h"
#include "render/image.h"
#include "render/spriteatlas.h"
#include "world/game_loaders.h"
#include "support/game_test.h"

// One spec record of a tile map file.
struct SpecRecord {
    std::string atlas;  // "" for no entry
    std::string entry;
    uint16_t flags;
};

inline void put16(std::vector<uint8_t>& out, unsigned v) {
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v & 0xff));
}

inline void put_name(std::vector<uint8_t>& out, const std::string& name) {
    for (int i = 0; i < TILEMAP_NAME_SIZE; ++i)
        out.push_back(i < int(name.size()) ? uint8_t(name[size_t(i)]) : 0);
}

// The bytes of a tile map file; `tiles` row 0 first.
inline std::vector<uint8_t> tilemap_bytes(int w, int h, int tw, int th, const std::vector<SpecRecord>& specs,
                                          const std::vector<int>& tiles) {
    std::vector<uint8_t> out;
    put16(out, unsigned(w));
    put16(out, unsigned(h));
    put16(out, unsigned(tw));
    put16(out, unsigned(th));
    put16(out, unsigned(specs.size()));
    for (const auto& s : specs) {
        put_name(out, s.atlas);
        put_name(out, s.entry);
        put16(out, s.flags);
    }
    for (int t : tiles) put16(out, unsigned(t));
    return out;
}

inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Atlases of four 16 x 16 entries, "a" to "d", made in memory.
class MemoryAtlasLoaders : public GameLoaders {
public:
    SpriteAtlas_* load_atlas(const char* name) override {
        if (strcmp(name, "missing") == 0) script_error("failed to load %s.png: no such file", name);
        const int n = 4;
        auto* atlas =
            static_cast<SpriteAtlas_*>(calloc(1, sizeof(SpriteAtlas_) + n * sizeof(SpriteAtlasEntry_)));
        atlas->image = &image_;
        atlas->count = n;
        atlas->entries = reinterpret_cast<SpriteAtlasEntry_*>(atlas + 1);
        for (int i = 0; i < n; ++i) {
            SpriteAtlasEntry_& e = atlas->entries[i];
            e.atlas = atlas;
            e.w = 16;
            e.h = 16;
            e.u0 = 0.25f * float(i);
            e.u1 = e.u0 + 0.25f;
            e.v0 = 1.0f;
            e.v1 = 0.0f;
            e.name[0] = char('a' + i);
        }
        spriteatlas_track(atlas);
        return atlas;
    }
    void free_atlas(SpriteAtlas_* atlas) override {
        spriteatlas_untrack(atlas);
        free(atlas);
    }

private:
    ImageResource_ image_{};
};

class TileGameTest : public GameTest {
protected:
    MemoryAtlasLoaders loaders;
    void SetUp() override {
        GameTest::SetUp();
        seam_install<GameLoaders>(&loaders);
    }
    void TearDown() override {
        GameTest::TearDown();  // frees the game's atlases through the loaders
        seam_install<GameLoaders>(nullptr);
    }
    // Writes resources/<name> and returns its path.
    std::string write_map(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = "resources/" + name;
        write_bytes(path, bytes);
        return path;
    }
};
