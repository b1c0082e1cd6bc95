// font_glyphs: renders the characters of a TrueType font into one PNG per
// character, ready for atlas_packer and Font:load.
//
//   font_glyphs <font.ttf> <pixel height> <chars> <out folder> <prefix>
//
// Character k of <chars> (from 1) becomes "<out folder>/<prefix><k>.png":
// white, its coverage in alpha, as wide as the character's advance and as
// high as the font's line (ascent + descent), with the baseline where the
// line puts it. So every glyph sits on the pen position with no lead, its
// width is its advance, and the height of 'Q' is the line separation.
// A font with bitmap glyphs only (no outlines) is refused, exit status 1.
// (game:font reads a font file directly, with none of this.)
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/font_open.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: font_glyphs <font.ttf> <pixel height> <chars> <out folder> <prefix>\n");
        return 2;
    }
    std::vector<unsigned char> ttf;
    stbtt_fontinfo font;
    if (!font_open("font_glyphs", argv[1], &ttf, &font)) return 1;
    float pixels = float(atof(argv[2]));
    if (pixels < 4 || pixels > 256) {
        fprintf(stderr, "font_glyphs: a pixel height from 4 to 256, not %s\n", argv[2]);
        return 2;
    }
    float scale = stbtt_ScaleForPixelHeight(&font, pixels);
    int ascent, descent, gap;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    int baseline = int(std::ceil(ascent * scale));
    int height = baseline + int(std::ceil(-descent * scale));

    const std::string chars = argv[3];
    for (size_t k = 0; k < chars.size(); ++k) {
        int c = static_cast<unsigned char>(chars[k]);
        int advance, bearing;
        stbtt_GetCodepointHMetrics(&font, c, &advance, &bearing);
        int width = int(std::lround(advance * scale));
        if (width < 1) width = 1;
        std::vector<unsigned char> coverage(size_t(width * height), 0);
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&font, c, scale, scale, &x0, &y0, &x1, &y1);
        // The glyph's box, placed on the baseline and clipped to the cell.
        int gw = x1 - x0, gh = y1 - y0;
        if (gw > 0 && gh > 0) {
            std::vector<unsigned char> glyph(size_t(gw * gh), 0);
            stbtt_MakeCodepointBitmap(&font, glyph.data(), gw, gh, gw, scale, scale, c);
            for (int y = 0; y < gh; ++y)
                for (int x = 0; x < gw; ++x) {
                    int cx = x0 + x, cy = baseline + y0 + y;
                    if (cx < 0 || cx >= width || cy < 0 || cy >= height) continue;
                    coverage[size_t(cy * width + cx)] = glyph[size_t(y * gw + x)];
                }
        }
        std::vector<unsigned char> rgba(size_t(width * height * 4));
        for (size_t i = 0; i < coverage.size(); ++i) {
            rgba[4 * i] = rgba[4 * i + 1] = rgba[4 * i + 2] = 255;
            rgba[4 * i + 3] = coverage[i];
        }
        std::string path = std::string(argv[4]) + "/" + argv[5] + std::to_string(k + 1) + ".png";
        if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
            fprintf(stderr, "font_glyphs: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
