// atlas_packer: packs a folder of PNG images into one sprite atlas, the
// image "<atlas>.png" and its table "<atlas>.dat", ready for
// spriteatlas_load("<atlas>", "png").
//
//   atlas_packer [--padding N] <image folder> <atlas>
//
// Every "*.png" file directly in the folder becomes one entry, named after
// the file without ".png" (at most 31 characters, since only 31 take part in
// look-ups). Entries are written in name order.
//
// The atlas is RGBA, with sides that are powers of two (at most 16384), so
// every pixel edge k / side is exact in the table's 1.15 fixed point. Images
// are N pixels apart (1 by default) and never touch the right or bottom
// edge: 1.15 cannot hold 1.0, so the last column and row stay free of
// pictures. Table layout (big-endian): u16 count, then per entry u16 w,
// u16 h, s16 u0, s16 v0, s16 u1, s16 v1, 32 bytes of zero-padded name.
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/atlas_pack.h"

namespace fs = std::filesystem;

namespace {

const int kNameMax = 31;
const int kMaxSide = kAtlasMaxSide;
const int kMaxEntries = 65535;

struct Picture {
    std::string name;
    std::string path;
    int w = 0, h = 0;
    unsigned char* pixels = nullptr;  // RGBA rows, top row first
    int x = 0, y = 0;                 // top-left corner in the atlas
};

[[noreturn]] void die(const char* format, const std::string& what) {
    fprintf(stderr, "atlas_packer: ");
    fprintf(stderr, format, what.c_str());
    fprintf(stderr, "\n");
    exit(1);
}

void usage() {
    fprintf(stderr,
            "usage: atlas_packer [--padding N] <image folder> <atlas>\n"
            "Packs every .png in <image folder> into <atlas>.png and <atlas>.dat.\n");
    exit(2);
}

bool has_png_extension(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(tolower(c)); });
    return ext == ".png";
}

std::vector<Picture> load_pictures(const std::string& folder) {
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) die("cannot read folder %s", folder + ": " + ec.message());

    std::vector<Picture> pictures;
    for (const fs::directory_entry& e : it) {
        if (!e.is_regular_file() || !has_png_extension(e.path())) continue;
        Picture p;
        p.path = e.path().string();
        p.name = e.path().stem().string();
        if (p.name.empty() || p.name.size() > size_t(kNameMax))
            die("%s: entry names are 1 to 31 characters", p.path);
        pictures.push_back(p);
    }
    if (pictures.empty()) die("no .png images in %s", folder);
    if (pictures.size() > size_t(kMaxEntries)) die("more than 65535 images in %s", folder);
    std::sort(pictures.begin(), pictures.end(),
              [](const Picture& a, const Picture& b) { return a.name < b.name; });

    for (Picture& p : pictures) {
        int channels = 0;
        p.pixels = stbi_load(p.path.c_str(), &p.w, &p.h, &channels, 4);
        if (!p.pixels) die("cannot decode %s", p.path + ": " + stbi_failure_reason());
    }
    return pictures;
}

// The smallest power-of-two atlas the pictures fit in (render/atlas_pack.h,
// the same placing game:atlas_from_files uses).
void choose_size(std::vector<Picture>& pictures, int padding, int* side_w, int* side_h) {
    std::vector<AtlasPlace> places(pictures.size());
    for (size_t i = 0; i < pictures.size(); ++i) {
        places[i].w = pictures[i].w;
        places[i].h = pictures[i].h;
    }
    if (!atlas_pack(places, padding, side_w, side_h))
        die("%s", "the images do not fit in a 16384 x 16384 atlas");
    for (size_t i = 0; i < pictures.size(); ++i) {
        pictures[i].x = places[i].x;
        pictures[i].y = places[i].y;
    }
}

void put_u16(FILE* f, unsigned v) {
    fputc(int((v >> 8) & 0xFF), f);
    fputc(int(v & 0xFF), f);
}

// A coordinate k / side as signed 1.15. Sides are powers of two up to 2^14
// and k < side, so this is exact and below 0x8000.
void put_fixed(FILE* f, int k, int side) { put_u16(f, unsigned((long(k) * 32768) / side)); }

void write_table(const std::string& path, const std::vector<Picture>& pictures, int side_w, int side_h) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) die("cannot write %s", path + ": " + strerror(errno));
    put_u16(f, unsigned(pictures.size()));
    for (const Picture& p : pictures) {
        put_u16(f, unsigned(p.w));
        put_u16(f, unsigned(p.h));
        // Rows are stored top first and the first row is at t = 0, so the
        // bottom edge (v0) has the larger t.
        put_fixed(f, p.x, side_w);        // u0
        put_fixed(f, p.y + p.h, side_h);  // v0
        put_fixed(f, p.x + p.w, side_w);  // u1
        put_fixed(f, p.y, side_h);        // v1
        char name[32] = {};
        memcpy(name, p.name.data(), p.name.size());
        fwrite(name, 1, sizeof(name), f);
    }
    if (fclose(f) != 0) die("cannot write %s", path + ": " + strerror(errno));
}

}  // namespace

int main(int argc, char** argv) {
    int padding = 1;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--padding") {
            if (i + 1 >= argc) usage();
            char* end = nullptr;
            long v = strtol(argv[++i], &end, 10);
            if (!*argv[i] || *end || v < 0 || v > 64) usage();
            padding = int(v);
        } else if (a == "-h" || a == "--help") {
            usage();
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 2) usage();
    const std::string& folder = args[0];
    const std::string& atlas = args[1];

    std::vector<Picture> pictures = load_pictures(folder);
    for (const Picture& p : pictures)
        if (p.w + padding >= kMaxSide || p.h + padding >= kMaxSide) die("%s is too large", p.path);

    int side_w = 0, side_h = 0;
    choose_size(pictures, padding, &side_w, &side_h);

    std::vector<unsigned char> pixels(size_t(side_w) * size_t(side_h) * 4, 0);
    for (const Picture& p : pictures) {
        for (int row = 0; row < p.h; ++row)
            memcpy(&pixels[(size_t(p.y + row) * size_t(side_w) + size_t(p.x)) * 4],
                   &p.pixels[size_t(row) * size_t(p.w) * 4], size_t(p.w) * 4);
        stbi_image_free(p.pixels);
    }

    const std::string image_path = atlas + ".png";
    const std::string table_path = atlas + ".dat";
    if (!stbi_write_png(image_path.c_str(), side_w, side_h, 4, pixels.data(), side_w * 4))
        die("cannot write %s", image_path);
    write_table(table_path, pictures, side_w, side_h);

    printf("atlas_packer: %zu images into %d x %d: %s, %s\n", pictures.size(), side_w, side_h,
           image_path.c_str(), table_path.c_str());
    return 0;
}
