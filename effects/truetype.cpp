// Font files rasterised into glyph pages, and UTF-8 decoding.
#include "effects/truetype.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/renderer.h"
#include "core/zinder.h"
#include "effects/font_file.h"
#include "render/texture.h"

struct TrueTypeFace::Info {
    stbtt_fontinfo font;
};

// One glyph page: RGBA pixels (white, coverage in alpha), filled in shelves
// left to right, each shelf as tall as its tallest glyph.
struct TrueTypeFace::Page {
    Texture* texture;
    std::vector<unsigned char> rgba;
    int shelf_x = 1, shelf_y = 1, shelf_h = 0;
    int dirty_from = 0, dirty_to = 0;  // rows changed since the last flush
};

namespace {

// Glyphs are kept this far apart on a page, so nearest sampling at a
// picture's edge never reads its neighbour.
constexpr int kPadding = 1;

bool read_file(const char* path, std::vector<unsigned char>* out, char* error, size_t error_size) {
    FILE* f = fopen(path, "rb");
    if (!f) {
        snprintf(error, error_size, "%s: %s", path, strerror(errno));
        return false;
    }
    unsigned char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out->insert(out->end(), buffer, buffer + n);
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) snprintf(error, error_size, "%s: cannot be read", path);
    return !failed;
}

bool frame_open() { return ZINDER && ZINDER->renderer && ZINDER->renderer->current_arena; }

}  // namespace

TrueTypeFace* TrueTypeFace::load(const char* path, int pixel_size, char* error, size_t error_size) {
    std::unique_ptr<TrueTypeFace> face(new TrueTypeFace());
    if (!read_file(path, &face->data_, error, error_size)) return nullptr;
    if (const char* problem = font_file_problem(face->data_.data(), face->data_.size())) {
        snprintf(error, error_size, "%s %s", path, problem);
        return nullptr;
    }
    face->info_.reset(new Info());
    const unsigned char* data = face->data_.data();
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&face->info_->font, data, offset)) {
        snprintf(error, error_size, "%s is a damaged font file (its required tables are missing)", path);
        return nullptr;
    }
    const stbtt_fontinfo* info = &face->info_->font;
    face->scale_ = stbtt_ScaleForMappingEmToPixels(info, float(pixel_size));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(info, &ascent, &descent, &gap);
    face->descent_ = int(std::ceil(-descent * face->scale_));
    const int above = int(std::ceil(ascent * face->scale_));
    face->line_height_ = face->descent_ + above + int(std::lround(gap * face->scale_));
    if (face->line_height_ < 1) face->line_height_ = 1;
    // Pages hold about eight lines of glyphs each way: few enough pages for
    // a whole alphabet, small enough not to waste much on a short one.
    while (face->side_ < 8 * (face->descent_ + above) && face->side_ < 8192) face->side_ *= 2;
    return face.release();
}

TrueTypeFace::~TrueTypeFace() {
    // A texture's release is a render command. Without an open frame (the
    // program is ending) the record is left: deleting it would call GL off
    // the render side, and the GL context takes its textures with it.
    if (!frame_open()) return;
    for (auto& page : pages_) texture_queue_free(page->texture);
}

bool TrueTypeFace::place(int w, int h, Page** out, int* x, int* y) {
    if (w + 2 * kPadding > side_ || h + 2 * kPadding > side_) return false;
    Page* page = pages_.empty() ? nullptr : pages_.back().get();
    if (page && page->shelf_x + w + kPadding > side_) {
        page->shelf_y += page->shelf_h + kPadding;
        page->shelf_x = kPadding;
        page->shelf_h = 0;
    }
    if (!page || page->shelf_y + h + kPadding > side_) {
        pages_.emplace_back(new Page());
        page = pages_.back().get();
        page->texture = texture_make_empty();
        page->rgba.assign(size_t(side_) * size_t(side_) * 4, 0);
        page->shelf_x = page->shelf_y = kPadding;
    }
    *out = page;
    *x = page->shelf_x;
    *y = page->shelf_y;
    page->shelf_x += w + kPadding;
    if (h > page->shelf_h) page->shelf_h = h;
    return true;
}

TrueTypeGlyph TrueTypeFace::rasterise(int index) {
    auto known = by_index_.find(index);
    if (known != by_index_.end()) return known->second;
    const stbtt_fontinfo* info = &info_->font;
    TrueTypeGlyph g;
    g.index = index;
    int advance = 0, bearing = 0;
    stbtt_GetGlyphHMetrics(info, index, &advance, &bearing);
    g.advance = int(std::lround(advance * scale_));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // y down from the baseline
    stbtt_GetGlyphBitmapBox(info, index, scale_, scale_, &x0, &y0, &x1, &y1);
    const int w = x1 - x0, h = y1 - y0;
    Page* page = nullptr;
    int px = 0, py = 0;
    if (w > 0 && h > 0 && place(w, h, &page, &px, &py)) {
        std::vector<unsigned char> coverage(size_t(w) * size_t(h));
        stbtt_MakeGlyphBitmap(info, coverage.data(), w, h, w, scale_, scale_, index);
        for (int row = 0; row < h; ++row) {
            unsigned char* out = &page->rgba[(size_t(py + row) * size_t(side_) + size_t(px)) * 4];
            for (int col = 0; col < w; ++col, out += 4) {
                out[0] = out[1] = out[2] = 255;
                out[3] = coverage[size_t(row) * size_t(w) + size_t(col)];
            }
        }
        if (page->dirty_from == page->dirty_to) {
            page->dirty_from = py;
            page->dirty_to = py + h;
        } else {
            if (py < page->dirty_from) page->dirty_from = py;
            if (py + h > page->dirty_to) page->dirty_to = py + h;
        }
        const float side = float(side_);
        g.texture = page->texture;
        g.u0 = px / side;
        g.u1 = (px + w) / side;
        g.v1 = py / side;  // rows top first: the top edge has the smaller t
        g.v0 = (py + h) / side;
        g.w = w;
        g.h = h;
        g.lead_x = x0;
        g.lead_y = descent_ - y1;
    }
    by_index_.emplace(index, g);
    return g;
}

const TrueTypeGlyph& TrueTypeFace::glyph(uint32_t codepoint) {
    if (codepoint < 256) {
        if (!latin1_ready_[codepoint]) {
            latin1_[codepoint] = rasterise(stbtt_FindGlyphIndex(&info_->font, int(codepoint)));
            latin1_ready_[codepoint] = true;
        }
        return latin1_[codepoint];
    }
    auto it = others_.find(codepoint);
    if (it != others_.end()) return it->second;
    const int index = codepoint > 0x10FFFF ? 0 : stbtt_FindGlyphIndex(&info_->font, int(codepoint));
    return others_.emplace(codepoint, rasterise(index)).first->second;
}

int TrueTypeFace::kerning(uint32_t previous, uint32_t codepoint) {
    const int a = glyph(previous).index, b = glyph(codepoint).index;
    if (a == 0 || b == 0) return 0;
    return int(std::lround(stbtt_GetGlyphKernAdvance(&info_->font, a, b) * scale_));
}

void TrueTypeFace::flush() {
    if (!frame_open()) return;
    for (auto& page : pages_) {
        if (page->dirty_from == page->dirty_to) continue;
        texture_queue_rows(page->texture, side_, side_, page->dirty_from, page->dirty_to - page->dirty_from,
                           page->rgba.data());
        page->dirty_from = page->dirty_to = 0;
    }
}

uint32_t utf8_next(const char** p) {
    const unsigned char* s = reinterpret_cast<const unsigned char*>(*p);
    const unsigned c = s[0];
    int more = 0;
    uint32_t cp = 0, least = 0;
    if (c < 0x80) {
        *p += 1;
        return c;
    } else if ((c & 0xE0) == 0xC0) {
        more = 1, cp = c & 0x1F, least = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        more = 2, cp = c & 0x0F, least = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        more = 3, cp = c & 0x07, least = 0x10000;
    } else {
        *p += 1;
        return 0xFFFD;
    }
    for (int i = 1; i <= more; ++i) {
        if ((s[i] & 0xC0) != 0x80) {  // the terminator stops here too
            *p += 1;
            return 0xFFFD;
        }
        cp = cp << 6 | (s[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        *p += 1;
        return 0xFFFD;
    }
    *p += 1 + more;
    return cp;
}
