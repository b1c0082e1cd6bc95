// A TrueType or OpenType font file rasterised at one pixel size (with
// stb_truetype) into glyph pages: textures of a fixed square size, filled
// shelf by shelf as characters are first asked for. A glyph keeps its place
// on its page for the face's life, so sprites made from it stay right when
// later characters are added; a full page is followed by a new one.
//
// New glyphs are drawn into the page's pixels on the game side; flush()
// queues the changed rows' upload in the open render frame, before any
// sprite of that frame is drawn. Text layout (effects/text.h) calls it after
// laying a string out.
//
// Metrics are whole pixels. The pen sits at the bottom of the line box (the
// font's descent below the baseline), as with fonts cut from atlases, so a
// glyph's picture is placed at (pen x + lead_x, pen y + lead_y), its
// bottom-left corner. Pictures cover the glyph's whole ink, overhangs past
// the advance included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class Texture;

struct TrueTypeGlyph {
    Texture* texture = nullptr;  // its page; null for a glyph without ink (a space)
    float u0 = 0, u1 = 0, v0 = 0, v1 = 0;
    int w = 0, h = 0;            // picture size in pixels
    int lead_x = 0, lead_y = 0;  // picture's bottom-left from the pen
    int advance = 0;             // how far the pen moves, in pixels
    int index = 0;               // the font's glyph index; 0 is its missing-glyph box
};

class TrueTypeFace {
public:
    // Reads `path` and prepares it at `pixel_size` (the em square in
    // pixels). Null when the file cannot be read or is not an outline font,
    // with "<path>: <why>" written into `error`.
    static TrueTypeFace* load(const char* path, int pixel_size, char* error, size_t error_size);
    ~TrueTypeFace();

    // The glyph of a character, drawn into a page on its first use. A
    // character the font lacks gets the font's missing-glyph box.
    const TrueTypeGlyph& glyph(uint32_t codepoint);
    // Extra horizontal space, in pixels, between two characters' glyphs.
    int kerning(uint32_t previous, uint32_t codepoint);
    // Queues the upload of every page's rows changed since the last flush;
    // does nothing while no render frame is open (the rows wait).
    void flush();

    int line_height() const { return line_height_; }
    int pages() const { return int(pages_.size()); }
    int page_side() const { return side_; }

private:
    struct Page;
    TrueTypeFace() = default;
    TrueTypeGlyph rasterise(int index);
    bool place(int w, int h, Page** page, int* x, int* y);

    std::vector<unsigned char> data_;  // the font file, which the rasteriser reads from
    struct Info;
    std::unique_ptr<Info> info_;
    float scale_ = 1;
    int descent_ = 0;  // pixels from the line's bottom up to the baseline
    int line_height_ = 0;
    int side_ = 256;
    std::vector<std::unique_ptr<Page>> pages_;
    TrueTypeGlyph latin1_[256];
    bool latin1_ready_[256] = {};
    std::unordered_map<uint32_t, TrueTypeGlyph> others_;  // characters past U+00FF
    std::unordered_map<int, TrueTypeGlyph> by_index_;     // pictures already drawn
};

// The next character of UTF-8 text at *p, moving *p past it. A byte that
// does not start a well-formed sequence reads as U+FFFD and moves one byte.
uint32_t utf8_next(const char** p);
