// Writes a small sprite atlas for tests: a PNG with coloured rectangles and
// its ".dat" table naming each rectangle, as the atlas packer would.
#pragma once

#include <stb/stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/zinder.h"
#include "render/image.h"
#include "render/spriteatlas.h"

struct AtlasPicture {
    std::string name;
    int x, y, w, h;  // pixels in the image, y down from the top row
    unsigned char r, g, b;
};

// "<path>.png" of width x height (the last row and column stay empty: the
// table's fixed point cannot hold 1.0) and "<path>.dat".
inline bool write_test_atlas(const std::string& path, int width, int height,
                             const std::vector<AtlasPicture>& pictures) {
    std::vector<unsigned char> pixels(size_t(width * height * 4), 0);
    for (const auto& p : pictures)
        for (int y = p.y; y < p.y + p.h; ++y)
            for (int x = p.x; x < p.x + p.w; ++x) {
                unsigned char* px = &pixels[size_t((y * width + x) * 4)];
                px[0] = p.r;
                px[1] = p.g;
                px[2] = p.b;
                px[3] = 255;
            }
    if (!stbi_write_png((path + ".png").c_str(), width, height, 4, pixels.data(), width * 4)) return false;
    FILE* f = fopen((path + ".dat").c_str(), "wb");
    if (!f) return false;
    auto u16 = [f](unsigned v) {
        fputc(int((v >> 8) & 0xff), f);
        fputc(int(v & 0xff), f);
    };
    u16(unsigned(pictures.size()));
    for (const auto& p : pictures) {
        u16(unsigned(p.w));
        u16(unsigned(p.h));
        u16(unsigned(p.x * 32768 / width));           // u0, left
        u16(unsigned((p.y + p.h) * 32768 / height));  // v0, bottom row
        u16(unsigned((p.x + p.w) * 32768 / width));   // u1, right
        u16(unsigned(p.y * 32768 / height));          // v1, top row
        char name[32] = {0};
        snprintf(name, sizeof name, "%s", p.name.c_str());
        fwrite(name, 1, 32, f);
    }
    return fclose(f) == 0;
}

// An atlas held in memory: entries "<prefix>1", "<prefix>2", ... of the
// given sizes, no texture.
struct MemoryAtlas {
    ImageResource_ image{};
    SpriteAtlas_ atlas{};
    std::vector<SpriteAtlasEntry_> entries;

    MemoryAtlas(const MemoryAtlas&) = delete;
    MemoryAtlas(const char* prefix, std::vector<std::pair<int, int>> sizes) : entries(sizes.size()) {
        for (size_t i = 0; i < sizes.size(); ++i) {
            entries[i].atlas = &atlas;
            entries[i].w = uint16_t(sizes[i].first);
            entries[i].h = uint16_t(sizes[i].second);
            snprintf(entries[i].name, sizeof entries[i].name, "%s%zu", prefix, i + 1);
        }
        atlas.image = &image;
        atlas.count = int(entries.size());
        atlas.entries = entries.data();
    }
};
