// Opening a font file for the font tools: read whole, checked for outlines
// (effects/font_file.h), handed to stb_truetype. Include after
// <stb/stb_truetype.h>, whose implementation the tool compiles.
#pragma once

#include <cstdio>
#include <vector>

#include "effects/font_file.h"

// Reads `path` into `ttf` and sets up `font` over it; false after printing
// "<tool>: <path> <why>" when the file cannot be read or drawn.
inline bool font_open(const char* tool, const char* path, std::vector<unsigned char>* ttf, stbtt_fontinfo* font) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "%s: cannot open %s\n", tool, path);
        return false;
    }
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) ttf->insert(ttf->end(), buffer, buffer + n);
    fclose(f);
    if (const char* problem = font_file_problem(ttf->data(), ttf->size())) {
        fprintf(stderr, "%s: %s %s\n", tool, path, problem);
        return false;
    }
    if (!stbtt_InitFont(font, ttf->data(), stbtt_GetFontOffsetForIndex(ttf->data(), 0))) {
        fprintf(stderr, "%s: %s is not a font stb_truetype reads\n", tool, path);
        return false;
    }
    return true;
}
