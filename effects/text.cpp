// Fonts: metrics, measuring, wrapping and laying text out as sprites; the
// CDrawText component.
#include "effects/text.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/script_error.h"
#include "core/seam.h"
#include "effects/truetype.h"
#include "render/image.h"
#include "render/sprite.h"
#include "world/camera.h"
#include "world/game.h"
#include "world/game_loaders.h"
#include "world/gameobject.h"

namespace {

// trunc(v) for metrics: toward zero, saturating where an int ends.
int trunc_metric(float v) {
    // NaN fails v == v and gives 0.
    if (!(v == v)) return 0;
    // 2147483520 is the largest float below 2^31, so the cast below never leaves int's range.
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return static_cast<int>(v);
}

// A sum of metrics, held in 64 bits, as the int scripts read: saturated.
int clamp_int(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Only space, tab and newline separate words; a carriage return counts as part of a word.
bool is_break(uint32_t c) { return c == ' ' || c == '\t' || c == '\n'; }

// Intensity numbers longer than this are cut; the rest of the number is
// still consumed, so it never shows as text.
constexpr int kIntensityChars = 23;

}  // namespace

// ---- Font ---------------------------------------------------------------------

Font::Font(Game* g) : game(g) {}

// The font owns its face; an atlas font has none after load.
Font::~Font() { delete face; }

// Zeroes every per-byte table, glyph pointers included, so nothing is kept from an earlier load.
void Font::clear_tables() {
    memset(glyphs, 0, sizeof glyphs);
    memset(x_advance, 0, sizeof x_advance);
    memset(y_advance, 0, sizeof y_advance);
    memset(x_lead, 0, sizeof x_lead);
    memset(y_lead, 0, sizeof y_lead);
    memset(kerning, 0, sizeof kerning);
}

void Font::load_file(const char* path, int pixel_size) {
    if (pixel_size < 1 || pixel_size > 512) script_error("a font's pixel size is 1 to 512, got %d", pixel_size);
    char error[700];
    TrueTypeFace* loaded = TrueTypeFace::load(path, pixel_size, error, sizeof error);
    if (!loaded) script_error("%s", error);
    // The old face is deleted only after the new one has loaded, so a failed load leaves the old
    // face in use.
    delete face;
    face = loaded;
    clear_tables();
    // The characters up to U+00FF are drawn now, their metrics and the
    // kerning between the printable ASCII ones go in the tables (so a script
    // can tune them as with an atlas font); others wait for their first use.
    for (int c = 32; c < 256; ++c) {
        // DEL and the control characters below 32 keep zero metrics; glyph_of gives them no glyph
        // in a font file.
        if (c == 127) continue;
        const TrueTypeGlyph& g = face->glyph(uint32_t(c));
        x_advance[c] = g.advance;
        x_lead[c] = g.lead_x;
        y_lead[c] = g.lead_y;
    }
    // Pairs of printable ASCII are asked of the face once here. Other pairs below 256 read the
    // table in kerning_of, so they stay 0 unless a script sets them.
    for (int a = 32; a < 127; ++a)
        for (int b = 32; b < 127; ++b) kerning[a][b] = face->kerning(uint32_t(a), uint32_t(b));
    // A space's advance, so a character without a glyph moves the pen like a space.
    word_separation = face->glyph(' ').advance;
    line_separation = face->line_height();
    // Uploads the glyphs just drawn, as spritelist_from_string does after drawing.
    face->flush();
}

// When has_glyph comes out false, the other fields are left as they were.
void Font::glyph_of(uint32_t c, Glyph* g) const {
    if (!face) {
        const SpriteAtlasEntry_* e = c < 256 ? glyphs[c] : nullptr;
        g->has_glyph = e != nullptr;
        if (!e) return;
        g->drawn = true;
        g->texture = e->atlas->image->texture;
        g->u0 = e->u0;
        g->u1 = e->u1;
        g->v0 = e->v0;
        g->v1 = e->v1;
        g->w = e->w;
        g->h = e->h;
        g->x_advance = x_advance[c];
        g->y_advance = y_advance[c];
        g->x_lead = x_lead[c];
        g->y_lead = y_lead[c];
        return;
    }
    // Control characters (a tab, say) have no glyph in a font file: they
    // move the pen like a space.
    g->has_glyph = c >= 32 && c != 127;
    if (!g->has_glyph) return;
    const TrueTypeGlyph& t = face->glyph(c);
    // A glyph the face gives no texture still moves the pen but makes no sprite.
    g->drawn = t.texture != nullptr;
    g->texture = t.texture;
    g->u0 = t.u0;
    g->u1 = t.u1;
    g->v0 = t.v0;
    g->v1 = t.v1;
    g->w = t.w;
    g->h = t.h;
    // Below 256 the tables win, so metrics a script set apply; beyond that the face's metrics are
    // used and there is no upward advance.
    if (c < 256) {
        g->x_advance = x_advance[c];
        g->y_advance = y_advance[c];
        g->x_lead = x_lead[c];
        g->y_lead = y_lead[c];
    } else {
        g->x_advance = t.advance;
        g->y_advance = 0;
        g->x_lead = t.lead_x;
        g->y_lead = t.lead_y;
    }
}

// A font file reads UTF-8. An atlas font reads one byte per character, so each byte of a
// multi-byte character is looked up alone.
uint32_t Font::next_char(const char** s) const {
    if (face) return utf8_next(s);
    return static_cast<unsigned char>(*(*s)++);
}

int Font::kerning_of(uint32_t previous, uint32_t c) const {
    // When both are below 256 the table is used; load_file filled it for printable ASCII, and
    // scripts may change it.
    if (previous < 256 && c < 256) return kerning[previous][c];
    return face ? face->kerning(previous, c) : 0;
}

// Scales, then truncates toward zero: 7 at scale 1.5 gives 10.
int Font::scaled(int32_t v) const { return trunc_metric(scale * float(v)); }

void Font::load(SpriteAtlas_* atlas, const char* prefix, const char* chars) {
    if (!atlas) script_error("Font:load needs an atlas");
    // Every name is looked up before anything changes, so a missing entry
    // leaves the font as it was.
    SpriteAtlasEntry_* found[256] = {};
    size_t n = strlen(chars);
    for (size_t k = 0; k < n; ++k) {
        char name[64];
        // Names count from 1: with prefix g, chars[0] takes entry g1. A byte listed twice keeps
        // the later entry.
        snprintf(name, sizeof name, "%s%zu", prefix, k + 1);
        SpriteAtlasEntry_* e = spriteatlas_lookup(atlas, name);
        if (!e) script_error("couldn't find %s in atlas", name);
        found[static_cast<unsigned char>(chars[k])] = e;
    }
    // An atlas font from here on, whatever it was before.
    delete face;
    face = nullptr;
    clear_tables();
    // Advances start at each glyph's width; leads, upward advances and kerning stay 0 from
    // clear_tables.
    int widest = 0;
    int tallest = 0;
    for (int c = 0; c < 256; ++c) {
        if (!found[c]) continue;
        glyphs[c] = found[c];
        x_advance[c] = found[c]->w;
        if (found[c]->w > widest) widest = found[c]->w;
        if (found[c]->h > tallest) tallest = found[c]->h;
    }
    int m_width = glyphs['m'] ? glyphs['m']->w : widest;
    // Half the width of 'm', at least 2: an 'm' 3 wide gives 2, one 10 wide gives 5.
    word_separation = m_width / 2 < 2 ? 2 : m_width / 2;
    line_separation = glyphs['Q'] ? glyphs['Q']->h : tallest;
}

int Font::xadvance(uint32_t c) const {
    Glyph g;
    glyph_of(c, &g);
    return scaled(g.has_glyph ? g.x_advance : word_separation);
}

int Font::yadvance(uint32_t c) const {
    Glyph g;
    glyph_of(c, &g);
    return g.has_glyph ? scaled(g.y_advance) : 0;
}

// Reads the table by byte, so for a font file only U+0000 to U+00FF are reachable here.
int Font::char_xlead(char c) const {
    return trunc_metric(scale * float(x_lead[static_cast<unsigned char>(c)]));
}
int Font::char_ylead(char c) const {
    return trunc_metric(scale * float(y_lead[static_cast<unsigned char>(c)]));
}

int Font::line_height() const { return trunc_metric(float(line_separation) * scale); }

// Sums advances line by line in a long and keeps the widest; kerning and leads are not counted.
// For a, b, newline, c the result is the larger of a plus b and c.
int Font::string_width(const char* s) const {
    long widest = 0;
    long line = 0;
    while (*s) {
        const uint32_t c = next_char(&s);
        if (c == '\n') {
            line = 0;
            continue;
        }
        line += xadvance(c);
        if (line > widest) widest = line;
    }
    return clamp_int(widest);
}

int Font::string_height(const char* s) const {
    // In 64 bits: a scaled line height times many lines overflows an int.
    long long lines = 1;
    // Counts newline bytes; in UTF-8 a newline byte is never part of another character, so no
    // decoding is needed.
    for (; *s; ++s) lines += *s == '\n';
    return clamp_int(lines * line_height());
}

// The returned text lives in the shared buffer and is overwritten by the next call on any font.
const char* Font::wrap_string(const char* s, int width) const {
    // One buffer for all fonts; it keeps the largest size it grew to. The
    // output adds at most one newline per word, so twice the input is room.
    static std::vector<char> buffer;
    size_t need = 2 * strlen(s) + 1;
    if (buffer.size() < need) buffer.resize(need);
    char* out = buffer.data();
    long line = 0;
    while (*s) {
        // The word runs to the next break character; its bytes are copied
        // as they are, whatever characters they make.
        const char* word_end = s;
        long w = 0;
        // Measures the word without moving s; word_end stops after its last character.
        for (const char* q = s; *q;) {
            const uint32_t c = next_char(&q);
            if (is_break(c)) break;
            w += xadvance(c);
            word_end = q;
        }
        long total = line + w;
        // A word that would pass width starts a new line. For example, with width 10 and every
        // character 3 wide: after aa and its space the line is 9; bb makes 15, so a newline goes
        // before it and the line becomes 6.
        if (total > width) {
            *out++ = '\n';
            total = w;
        }
        while (s < word_end) *out++ = *s++;
        line = total;
        // Every member of a run of breaks advances by the run's first member.
        int run_advance = is_break(uint32_t(*s)) ? xadvance(static_cast<unsigned char>(*s)) : 0;
        while (is_break(uint32_t(*s))) {
            *out++ = *s;
            // A newline in the run restarts the count; other breaks add the run's advance.
            if (*s == '\n')
                line = 0;
            else
                line += run_advance;
            ++s;
        }
    }
    *out = '\0';
    return buffer.data();
}

// The arguments follow self: first the text, then the width. lua_pushstring copies the result out
// of the shared buffer.
int Font::script_wrap_string(lua_State* L, int self) {
    const char* s = zs::check_lstring(L, self + 1);
    int width = 0;
    LCcheck(L, &width, self + 2);
    lua_pushstring(L, wrap_string(s, width));
    return 1;
}

BaseSprite_* spritelist_from_string(BaseSprite_* list, const Font* font, const char* s, int x, int y,
                                    const Color* color) {
    long px = x;
    long py = y;
    Color current = *color;
    uint32_t previous = 0;
    bool has_previous = false;
    for (const char* p = s; *p;) {
        const uint32_t c = font->next_char(&p);
        if (c == '\n') {
            // A newline moves the pen down one line height and back to x, and becomes the previous
            // character for kerning.
            py -= font->line_height();
            px = x;
            previous = c;
            has_previous = true;
            continue;
        }
        // A colour escape: the digits and dots after #~ are consumed and set the multiplier. For a
        // colour with red 1 and green 0.5, #~1.5 makes red 1.5 and green 0.75; alpha is kept.
        if (c == '#' && *p == '~') {
            char number[kIntensityChars + 1];
            int n = 0;
            const char* q = p + 1;
            for (; (*q >= '0' && *q <= '9') || *q == '.'; ++q)
                if (n < kIntensityChars) number[n++] = *q;
            number[n] = '\0';
            float k = static_cast<float>(atof(number));
            current = Color{k * color->r, k * color->g, k * color->b, color->a};
            previous = static_cast<unsigned char>(q[-1]);  // the escape's last byte
            // Kerning for the next character is taken against that last byte.
            p = q;
            continue;
        }
        Font::Glyph g;
        font->glyph_of(c, &g);
        // Without a glyph the pen moves by word_separation and no kerning is added.
        if (!g.has_glyph) {
            px += font->scaled(font->word_separation);
            previous = c;
            has_previous = true;
            continue;
        }
        // Kerning is added unscaled, before the glyph is placed.
        if (has_previous) px += font->kerning_of(previous, c);
        previous = c;
        has_previous = true;
        if (g.drawn) {
            BaseSprite_* sprite = make_sprite();
            sprite->texture = g.texture;
            sprite->u0 = g.u0;
            sprite->u1 = g.u1;
            sprite->v0 = g.v0;
            sprite->v1 = g.v1;
            // Placed at the pen plus its scaled leads, sized by its scaled width and height.
            sprite->x = sprite_field(double(px + font->scaled(g.x_lead)));
            sprite->y = sprite_field(double(py + font->scaled(g.y_lead)));
            sprite->color = current;  // unturned, pivot at the corner, as made
            sprite->w = sprite_field(double(trunc_metric(float(g.w) * font->scale)));
            sprite->h = sprite_field(double(trunc_metric(float(g.h) * font->scale)));
            spritelist_push(&list, sprite);
        }
        // The pen moves whether or not a sprite was made.
        px += font->scaled(g.x_advance);
        py += font->scaled(g.y_advance);
    }
    // Glyphs drawn for the first time go up before this frame's sprites.
    if (font->face) font->face->flush();
    return list;
}

// game:font's loader, installed while the program starts (the effects
// layer's static initialisers run in every program that links it), so the
// game finds it before any script runs.
namespace {

class FileFontLoader : public FontLoader {
public:
    // If loading throws, the font is deleted and the exception passes on; on success the caller
    // gets the new font.
    Object* load_font(Game* g, const char* path, int pixel_size) override {
        Font* font = new Font(g);
        try {
            font->load_file(path, pixel_size);
        } catch (...) {
            delete font;
            throw;
        }
        return font;
    }
};

FileFontLoader file_font_loader;
// The comma expression runs seam_install during static initialisation; the bool only gives it a
// place to run.
[[maybe_unused]] const bool file_font_loader_installed = (seam_install<FontLoader>(&file_font_loader), true);

}  // namespace

// ---- CDrawText -----------------------------------------------------------------

CDrawText::CDrawText(GO* owner) : Component(owner, PRIORITY_LATE) {}

CDrawText::~CDrawText() { free_lstring(message); }

void CDrawText::render(Camera* camera) {
    // Nothing is drawn without a message or a camera. A missing font warns once, and warned_ keeps
    // it quiet afterwards.
    if (!message || !camera) return;
    if (!font) {
        if (!warned_) fprintf(stderr, "WARNING: CDrawText was not given a font; its text is not drawn\n");
        warned_ = true;
        return;
    }
    BaseSprite_** list = camera->colored_sprite_list(layer);
    if (!list) return;
    Vector_ p;
    go->pos(&p);
    // Position plus offset, truncated toward zero to whole units.
    int x = trunc_metric(p.x + offset.x);
    int y = trunc_metric(p.y + offset.y);
    const char* text = message->chars();
    if (message->length > kMaxDrawnTextBytes) {
        // Each drawn character costs a sprite record in the frame arena: a
        // message of megabytes would take gigabytes a frame. Draw its start,
        // cut at a character boundary, and say so once.
        unsigned cut = kMaxDrawnTextBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        // cut has moved back over UTF-8 continuation bytes to the start of a character; if the
        // byte at the limit continues a character begun two bytes earlier, cut drops by 2. The
        // start is copied into the frame arena, and if that fails nothing is drawn.
        LString* start = frame_alloc_lstring(text, cut);
        if (!start) return;
        text = start->chars();
        // warned_long_ makes the message print once per component.
        if (!warned_long_)
            fprintf(stderr,
                    "WARNING: CDrawText's message has %u bytes; only its first %u are drawn (split "
                    "longer text over several CDrawText)\n",
                    message->length, cut);
        warned_long_ = true;
    }
    *list = spritelist_from_string(*list, font.get(), text, x, y, &color);
}

ZCLASS(Font, Object,
       "A font for CDrawText, with per-character metrics and kerning: from a TrueType or "
       "OpenType file with `game:font(path, pixel_size)` (UTF-8 text, any character the file "
       "has), or one atlas picture per byte value: `game:create_object(\"Font\")` filled with "
       "`load`. The metric methods take one-byte characters (for a font file: U+0000 to U+00FF "
       "as Latin-1 bytes). Metrics are in world units (pixels with the default camera); reading one "
       "multiplies it by `scale`, truncated toward zero, except kerning, which is never scaled.")
    ZPROPERTY(word_separation,
              "How far a character without a glyph (a space, say) moves the pen, before `scale`; "
              "`load` sets it to half the width of 'm', or of the widest glyph when there is no "
              "'m', and at least 2. 2 before any load.")
    ZPROPERTY(line_separation,
              "Distance from one line down to the next, before `scale`; `load` sets it to the "
              "height of 'Q' (the tallest glyph when there is no 'Q'). 0 before any load.")
    ZPROPERTY(scale,
              "Size factor for every glyph and metric (kerning excepted) when text is measured "
              "or drawn; 1 by default.")
    ZMETHOD(load,
            "(atlas, prefix, chars) Takes the glyph of the k-th byte of `chars` from the atlas "
            "entry named `prefix` followed by k (\"g1\", \"g2\", ...) and resets every metric: "
            "advances to the glyph widths, leads, upward advances and kerning to 0, the two "
            "separations as described above. Errors when `atlas` is nil or an entry is missing, "
            "leaving the font as it was.")
    ZMETHOD(char_xadvance,
            "(c) How far the character `c` (a one-character string) moves the pen to the right, "
            "scaled: its own advance, or `word_separation` when the font has no glyph for it.")
    ZMETHOD(char_yadvance,
            "(c) How far `c` moves the pen up after it is drawn, scaled; 0 unless set, and "
            "always 0 for a character without a glyph.")
    ZMETHOD(char_xlead, "(c) How far right of the pen `c`'s glyph is drawn, scaled; 0 unless set.")
    ZMETHOD(char_ylead, "(c) How far above the pen `c`'s glyph is drawn, scaled; 0 unless set.")
    ZMETHOD(set_char_xadvance,
            "(c, v) Sets how far `c` moves the pen right, before `scale`. A character the font "
            "has no glyph for ignores it and moves by `word_separation`.")
    ZMETHOD(set_char_yadvance,
            "(c, v) Sets how far `c` moves the pen up after it (negative: down), before "
            "`scale`. Only characters with a glyph use it.")
    ZMETHOD(set_char_xlead, "(c, v) Sets how far right of the pen `c`'s glyph is drawn, before `scale`.")
    ZMETHOD(set_char_ylead, "(c, v) Sets how far above the pen `c`'s glyph is drawn, before `scale`.")
    ZMETHOD(get_kerning,
            "(a, b) Extra space, in units and unscaled, put before the glyph of `b` when it "
            "follows `a`; 0 unless set.")
    ZMETHOD(set_kerning,
            "(a, b, v) Sets the extra space put before `b` when it follows `a` (negative pulls "
            "the two together). Never scaled, and not counted by `string_width` or `wrap_string`.")
    ZMETHOD(line_height, "The distance between lines: `line_separation` times `scale`, truncated.")
    ZMETHOD(string_width,
            "(s) Width of the widest line of `s`: the sum of its characters' `char_xadvance` "
            "(leads and kerning not counted). Colour escapes (`#~1.5`) are measured as if they "
            "were text, so text holding them measures wider than it draws.")
    ZMETHOD(string_height, "(s) The number of lines of `s` (1 plus its newlines) times `line_height()`.")
    ZMETHOD_NAMED("wrap_string", script_wrap_string, Raw,
                  "(text: string, width: integer) -> string `text` with a newline put before every "
                  "word that would take its line past `width` units (spaces stay at the end of the "
                  "line they follow). A word wider than `width` gets a line of its own and runs "
                  "past it; when the first word does, the result starts with an empty line. "
                  "Colour escapes are measured as text.")
ZCLASS_END

ZCLASS(CDrawText, Component,
       "Draws `message` with `font` at its game object's position every frame, not turned with "
       "it. The pen starts at the position plus `offset`, truncated to whole units, at the lower "
       "left of the first line's glyphs; each further line is `font:line_height()` lower. "
       "Without a font nothing is drawn and one warning is printed.")
    ZPROPERTY(offset,
              "Where the text starts, relative to the game object, in world units; {0, 0} by "
              "default.")
    ZPROPERTY(message,
              "The text; nil (nothing drawn) until set, and it cannot be set back to nil (give "
              "\"\"). A number is stored as its string. A newline starts a new line; `#~k` (k a "
              "number such as 1.5) multiplies `color`'s red, green and blue by k for the "
              "characters after it, and `#~1` puts them back. A byte without a glyph leaves a "
              "gap of the font's `word_separation`. Only the first 65,536 bytes are drawn (a "
              "warning says so once).")
    ZGETSET(font, get_font, set_font, "The Font to draw with; nil (nothing drawn) until set.")
    ZPROPERTY(color, "Colour the glyphs are multiplied by; opaque white by default.")
    ZPROPERTY(layer,
              "Camera layer to draw on, 0 (drawn first, at the back) to 6 (last, in front); 6 by "
              "default. Any other value is an error.")
ZCLASS_END
