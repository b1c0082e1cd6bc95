// mono_font_sheet: renders the printable ASCII characters of a monospaced
// TrueType font into one PNG grid, the engine's own small font for its error
// screen and statistics overlay (zinder/engine_resources/mono_font.png).
//
//   mono_font_sheet <font.ttf> <pixel height> <out.png>
//
// Characters 32 to 127 fill 16 columns and 6 rows of equal cells, in order
// from the top left; a cell is the font's advance wide (rounded up) and its
// line high, white with the glyph's coverage in alpha. The reader finds the
// cell size from the picture's size alone.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/font_open.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: mono_font_sheet <font.ttf> <pixel height> <out.png>\n");
        return 2;
    }
    std::vector<unsigned char> ttf;
    stbtt_fontinfo font;
    if (!font_open("mono_font_sheet", argv[1], &ttf, &font)) return 1;
    const float scale = stbtt_ScaleForPixelHeight(&font, float(atof(argv[2])));
    int ascent, descent, gap, advance, bearing;
    stbtt_GetFontVMetrics(&font, &ascent, &descent, &gap);
    stbtt_GetCodepointHMetrics(&font, 'M', &advance, &bearing);
    const int cell_w = int(std::ceil(advance * scale));
    const int cell_h = int(std::ceil((ascent - descent) * scale));
    const int baseline = int(std::lround(ascent * scale));
    const int width = 16 * cell_w, height = 6 * cell_h;
    std::vector<unsigned char> rgba(size_t(width) * height * 4, 0);
    std::vector<unsigned char> glyph(size_t(cell_w) * cell_h);
    for (int c = 32; c < 128; ++c) {
        const int cx = (c - 32) % 16 * cell_w, cy = (c - 32) / 16 * cell_h;
        int x0, y0, x1, y1;
        stbtt_GetCodepointBitmapBox(&font, c, scale, scale, &x0, &y0, &x1, &y1);
        std::fill(glyph.begin(), glyph.end(), 0);
        // The glyph's box placed on the baseline, clipped to the cell.
        const int left = x0 < 0 ? 0 : x0, top = baseline + y0 < 0 ? 0 : baseline + y0;
        const int w = std::min(x1 - x0, cell_w - left), h = std::min(y1 - y0, cell_h - top);
        if (w > 0 && h > 0)
            stbtt_MakeCodepointBitmap(&font, &glyph[size_t(top) * cell_w + left], w, h, cell_w, scale, scale, c);
        for (int y = 0; y < cell_h; ++y)
            for (int x = 0; x < cell_w; ++x) {
                unsigned char* p = &rgba[(size_t(cy + y) * width + cx + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = glyph[size_t(y) * cell_w + x];
            }
    }
    if (!stbi_write_png(argv[3], width, height, 4, rgba.data(), width * 4)) {
        fprintf(stderr, "mono_font_sheet: cannot write %s\n", argv[3]);
        return 1;
    }
    printf("%s: %d x %d cells of %d x %d\n", argv[3], 16, 6, cell_w, cell_h);
    return 0;
}
