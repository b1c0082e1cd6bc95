// atlas_packer: packs a folder of PNG images into one sprite atlas, the
// image "<atlas>.png" and its table "<atlas>.dat", ready for
// spriteatlas_load("<atlas>", "png").
//
//   atlas_packer [--padding N] <image folder> <atlas>
//   atlas_packer [--padding N] --list <entry list> <atlas>
//   atlas_packer --size <picture>...
//
// Every "*.png" file directly in the folder becomes one entry, named after
// the file without ".png" (at most 31 characters, since only 31 take part in
// look-ups). Entries are written in name order.
//
// With --list, the entries are cut from pictures as a text file says, one
// entry a line, its fields separated by tabs: the entry name, the picture's
// path, then any of
//   rect=X,Y,W,H   the part of the picture taken (pixels, from the top left;
//                  the whole picture when absent)
//   flip=LETTERS   d (swap x and y), then h (mirror left-right), then v
//                  (mirror top-bottom), in that order whatever the letters'
//   trans=RRGGBB   pixels of this colour become transparent
//   tint=RRGGBBAA  every channel multiplied by the colour's
//   pad=L,B[,R,T]  transparent columns added at the left, rows at the bottom
//                  (and columns at the right, rows at the top)
// This is how the map importer makes flipped, faded and shifted tiles
// without reading pictures itself. --size prints "W H" for each picture.
// Pictures are read with the engine's own decoder (render/image_decode.h),
// so whatever a game can load, the packer can pack.
//
// The atlas is RGBA, with sides that are powers of two (at most 16384), so
// every pixel edge k / side is exact in the table's 1.15 fixed point. Images
// are N pixels apart (1 by default) and never touch the right or bottom
// edge: 1.15 cannot hold 1.0, so the last column and row stay free of
// pictures. Table layout (big-endian): u16 count, then per entry u16 w,
// u16 h, s16 u0, s16 v0, s16 u1, s16 v1, 32 bytes of zero-padded name.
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
#include "render/image_decode.h"

namespace fs = std::filesystem;

namespace {

const int kNameMax = 31;
const int kMaxSide = kAtlasMaxSide;
const int kMaxEntries = 65535;

struct Picture {
    std::string name;
    std::string path;
    int w = 0, h = 0;
    std::vector<unsigned char> pixels;  // RGBA rows, top row first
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
            "       atlas_packer [--padding N] --list <entry list> <atlas>\n"
            "       atlas_packer --size <picture>...\n"
            "Packs every .png in <image folder> (or the entries the list cuts from\n"
            "pictures) into <atlas>.png and <atlas>.dat.\n");
    exit(2);
}

bool has_png_extension(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(tolower(c)); });
    return ext == ".png";
}

// Decodes a picture with the engine's decoder into RGBA rows.
void decode_rgba(const std::string& path, int* w, int* h, std::vector<unsigned char>* rgba) {
    DecodedImage image;
    char error[512];
    if (!image_decode_file(path.c_str(), &image, error, sizeof error)) {
        // The decoder says "failed to load PATH: REASON".
        const char* prefix = "failed to load ";
        const char* text = strncmp(error, prefix, strlen(prefix)) == 0 ? error + strlen(prefix) : error;
        die("cannot decode %s", text);
    }
    *w = image.width;
    *h = image.height;
    const size_t n = size_t(image.width) * size_t(image.height);
    rgba->resize(n * 4);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* from = image.pixels + i * size_t(image.channels);
        unsigned char* to = rgba->data() + i * 4;
        switch (image.channels) {
            case 1: to[0] = to[1] = to[2] = from[0], to[3] = 255; break;
            case 2: to[0] = to[1] = to[2] = from[0], to[3] = from[1]; break;
            case 3: to[0] = from[0], to[1] = from[1], to[2] = from[2], to[3] = 255; break;
            default: memcpy(to, from, 4); break;
        }
    }
    image_pixels_free(image.pixels);
}

// Reads "A,B,..." into exactly `n` integers; false when it is not that.
bool parse_ints(const std::string& text, int n, long* out) {
    const char* at = text.c_str();
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        errno = 0;
        out[i] = strtol(at, &end, 10);
        if (end == at || errno) return false;
        at = end;
        if (i + 1 < n) {
            if (*at != ',') return false;
            ++at;
        }
    }
    return *at == '\0';
}

bool parse_hex(const std::string& text, size_t digits, unsigned long* out) {
    if (text.size() != digits || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    *out = strtoul(text.c_str(), nullptr, 16);
    return true;
}

// One entry of a --list file: a part of a picture, transformed.
struct Cut {
    std::string name, path;
    long rect[4] = {0, 0, -1, -1};
    std::string flip;
    bool has_trans = false;
    unsigned long trans = 0, tint = 0xFFFFFFFFul;
    long pad[4] = {0, 0, 0, 0};
};

// Makes the entry's pixels from its (already decoded) picture.
void cut_picture(const Cut& c, int pw, int ph, const std::vector<unsigned char>& src, Picture* out,
                 const std::string& where) {
    long x = c.rect[0], y = c.rect[1], w = c.rect[2], h = c.rect[3];
    if (w < 0) x = 0, y = 0, w = pw, h = ph;
    if (w < 1 || h < 1 || x < 0 || y < 0 || x + w > pw || y + h > ph)
        die("%s", where + ": the rectangle " + std::to_string(x) + "," + std::to_string(y) + "," +
                      std::to_string(w) + "," + std::to_string(h) + " is not inside " + c.path + " (" +
                      std::to_string(pw) + " x " + std::to_string(ph) + ")");
    const bool d = c.flip.find('d') != std::string::npos;
    const bool fh = c.flip.find('h') != std::string::npos;
    const bool fv = c.flip.find('v') != std::string::npos;
    const long ow = d ? h : w, oh = d ? w : h;  // the part's size after the diagonal flip
    if (ow + c.pad[0] + c.pad[2] >= kMaxSide || oh + c.pad[1] + c.pad[3] >= kMaxSide)
        die("%s is too large", where);
    out->w = int(ow + c.pad[0] + c.pad[2]);
    out->h = int(oh + c.pad[1] + c.pad[3]);
    out->pixels.assign(size_t(out->w) * size_t(out->h) * 4, 0);
    const unsigned long tint[4] = {c.tint >> 24 & 255, c.tint >> 16 & 255, c.tint >> 8 & 255, c.tint & 255};
    for (long ty = 0; ty < oh; ++ty) {
        for (long tx = 0; tx < ow; ++tx) {
            // Undo the flips in reverse order: v, then h, then the diagonal.
            long sx = fh ? ow - 1 - tx : tx;
            long sy = fv ? oh - 1 - ty : ty;
            if (d) std::swap(sx, sy);
            const unsigned char* from = &src[(size_t(y + sy) * size_t(pw) + size_t(x + sx)) * 4];
            unsigned char* to =
                &out->pixels[(size_t(ty + c.pad[3]) * size_t(out->w) + size_t(tx + c.pad[0])) * 4];
            const unsigned long rgb = (unsigned long)from[0] << 16 | (unsigned long)from[1] << 8 | from[2];
            if (c.has_trans && rgb == c.trans) continue;
            for (int k = 0; k < 4; ++k) to[k] = (unsigned char)((from[k] * tint[k] + 127) / 255);
        }
    }
}

std::vector<Picture> load_list(const std::string& list_path) {
    FILE* f = fopen(list_path.c_str(), "r");
    if (!f) die("cannot read %s", list_path + ": " + strerror(errno));
    std::vector<Cut> cuts;
    std::string line;
    int number = 0;
    for (int ch = fgetc(f);; ch = fgetc(f)) {
        if (ch != EOF && ch != '\n') {
            line += char(ch);
            continue;
        }
        ++number;
        if (!line.empty()) {
            const std::string where = list_path + ":" + std::to_string(number);
            std::vector<std::string> fields;
            size_t start = 0;
            for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                fields.push_back(line.substr(start, tab - start));
            fields.push_back(line.substr(start));
            if (fields.size() < 2 || fields[0].empty() || fields[1].empty())
                die("%s: a line is a name and a picture's path, then options", where);
            Cut c;
            c.name = fields[0];
            c.path = fields[1];
            if (c.name.size() > size_t(kNameMax)) die("%s: entry names are 1 to 31 characters", where);
            for (size_t i = 2; i < fields.size(); ++i) {
                const std::string& o = fields[i];
                const size_t eq = o.find('=');
                const std::string key = o.substr(0, eq), value = eq == std::string::npos ? "" : o.substr(eq + 1);
                bool good = eq != std::string::npos;
                if (key == "rect") {
                    good = good && parse_ints(value, 4, c.rect) && c.rect[2] > 0 && c.rect[3] > 0;
                } else if (key == "flip") {
                    good = good && value.find_first_not_of("dhv") == std::string::npos;
                    c.flip = value;
                } else if (key == "trans") {
                    good = good && parse_hex(value, 6, &c.trans);
                    c.has_trans = true;
                } else if (key == "tint") {
                    good = good && parse_hex(value, 8, &c.tint);
                } else if (key == "pad") {
                    good = good && (parse_ints(value, 2, c.pad) || parse_ints(value, 4, c.pad));
                    for (long p : c.pad) good = good && p >= 0 && p < kMaxSide;
                } else {
                    good = false;
                }
                if (!good) die("%s", where + ": cannot read option \"" + o + "\"");
            }
            cuts.push_back(c);
        }
        line.clear();
        if (ch == EOF) break;
    }
    fclose(f);
    if (cuts.empty()) die("no entries in %s", list_path);
    if (cuts.size() > size_t(kMaxEntries)) die("more than 65535 entries in %s", list_path);

    // Each picture is decoded once, however many entries it gives.
    std::vector<size_t> order(cuts.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return cuts[a].path < cuts[b].path; });
    std::vector<Picture> pictures(cuts.size());
    std::string decoded_path;
    std::vector<unsigned char> rgba;
    int pw = 0, ph = 0;
    for (size_t i : order) {
        if (cuts[i].path != decoded_path) {
            decode_rgba(cuts[i].path, &pw, &ph, &rgba);
            decoded_path = cuts[i].path;
        }
        pictures[i].name = cuts[i].name;
        pictures[i].path = cuts[i].path;
        cut_picture(cuts[i], pw, ph, rgba, &pictures[i], list_path + ": entry " + cuts[i].name);
    }
    std::stable_sort(pictures.begin(), pictures.end(),
                     [](const Picture& a, const Picture& b) { return a.name < b.name; });
    for (size_t i = 1; i < pictures.size(); ++i)
        if (pictures[i].name == pictures[i - 1].name) die("%s", list_path + ": entry " + pictures[i].name + " is named twice");
    return pictures;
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

    for (Picture& p : pictures) decode_rgba(p.path, &p.w, &p.h, &p.pixels);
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
    bool list = false;
    std::vector<std::string> args;
    if (argc >= 2 && std::string(argv[1]) == "--size") {
        if (argc < 3) usage();
        for (int i = 2; i < argc; ++i) {
            DecodedImage image;
            char error[512];
            if (!image_decode_file(argv[i], &image, error, sizeof error)) die("%s", error);
            printf("%d %d\n", image.width, image.height);
            image_pixels_free(image.pixels);
        }
        return 0;
    }
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--list") {
            list = true;
        } else if (a == "--padding") {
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

    std::vector<Picture> pictures = list ? load_list(folder) : load_pictures(folder);
    for (const Picture& p : pictures)
        if (p.w + padding >= kMaxSide || p.h + padding >= kMaxSide) die("%s is too large", p.path);

    int side_w = 0, side_h = 0;
    choose_size(pictures, padding, &side_w, &side_h);

    std::vector<unsigned char> pixels(size_t(side_w) * size_t(side_h) * 4, 0);
    for (const Picture& p : pictures) {
        for (int row = 0; row < p.h; ++row)
            memcpy(&pixels[(size_t(p.y + row) * size_t(side_w) + size_t(p.x)) * 4],
                   &p.pixels[size_t(row) * size_t(p.w) * 4], size_t(p.w) * 4);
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
