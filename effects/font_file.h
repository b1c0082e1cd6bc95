// What kind of font a file holds, read from its table directory before a
// rasteriser is given it: outline fonts (TrueType 'glyf' or OpenType 'CFF ')
// can be drawn at any size; a font with bitmap tables only ('EBDT', 'CBDT',
// 'bdat', 'sbix') has pictures at fixed sizes and no outlines, and is
// refused with that reason rather than loaded with blank glyphs. Header
// only, so the data tools use the same check without linking the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Null when `data` is a TrueType or OpenType font with outlines (the first
// font of a collection is the one looked at); otherwise why it cannot be
// drawn, as a phrase to follow the file's name.
inline const char* font_file_problem(const unsigned char* data, size_t size) {
    auto u16 = [data](size_t at) { return unsigned(data[at]) << 8 | data[at + 1]; };
    auto u32 = [data](size_t at) {
        return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 | data[at + 3];
    };
    if (size < 12) return "is too short to be a font file";
    size_t start = 0;
    if (memcmp(data, "ttcf", 4) == 0) {
        if (size < 16) return "is a font collection cut short";
        start = u32(12);
        if (start > size - 12) return "is a font collection cut short";
    }
    const uint32_t version = u32(start);
    if (version != 0x00010000u && memcmp(data + start, "OTTO", 4) != 0 && memcmp(data + start, "true", 4) != 0)
        return "is not a TrueType or OpenType font";
    const size_t tables = u16(start + 4);
    if (start + 12 + tables * 16 > size) return "has a table directory cut short";
    bool outlines = false, bitmaps = false;
    for (size_t i = 0; i < tables; ++i) {
        const unsigned char* tag = data + start + 12 + i * 16;
        if (!memcmp(tag, "glyf", 4) || !memcmp(tag, "CFF ", 4) || !memcmp(tag, "CFF2", 4)) outlines = true;
        if (!memcmp(tag, "EBDT", 4) || !memcmp(tag, "CBDT", 4) || !memcmp(tag, "bdat", 4) ||
            !memcmp(tag, "sbix", 4))
            bitmaps = true;
    }
    if (!outlines && bitmaps) return "has only bitmap glyphs (no outlines), which cannot be drawn at any size";
    if (!outlines) return "has no glyph outlines";
    return nullptr;
}
