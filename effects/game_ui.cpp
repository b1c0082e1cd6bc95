// Fonts: metrics, measuring, wrapping and laying text out as sprites; the
// CDrawText component.
#include "effects/game_ui.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/script_error.h"
#include "render/sprite.h"
#include "world/camera.h"
#include "world/game.h"
#include "world/gameobject.h"

namespace {

// trunc(v) for metrics: toward zero, saturating where an int ends.
int trunc_metric(float v) {
    // NaN maps to 0; the bounds lie inside int's range and are exact as floats, so the cast below
    // is always defined (3.9 gives 3, -3.9 gives -3).
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return static_cast<int>(v);
}

// A newline is a break too, so wrap_string resets its line width there.
bool is_break(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Intensity numbers longer than this are cut; the rest of the number is
// still consumed, so it never shows as text.
constexpr int kIntensityChars = 23;

}  // namespace

// ---- Font ---------------------------------------------------------------------

Font::Font(Game* g) : game(g) {}

// chars[k] takes the atlas entry named prefix followed by k + 1, e.g. prefix "f" gives "f1" for
// the first character; a repeated character keeps its last entry.
void Font::load(SpriteAtlas_* atlas, const char* prefix, const char* chars) {
    if (!atlas) script_error("Font:load needs an atlas");
    // Every name is looked up before anything changes, so a missing entry
    // leaves the font as it was.
    SpriteAtlasEntry_* found[256] = {};
    size_t n = strlen(chars);
    for (size_t k = 0; k < n; ++k) {
        char name[64];
        snprintf(name, sizeof name, "%s%zu", prefix, k + 1);
        SpriteAtlasEntry_* e = spriteatlas_lookup(atlas, name);
        if (!e) script_error("couldn't find %s in atlas", name);
        found[static_cast<unsigned char>(chars[k])] = e;
    }
    // Every per-character metric and all kerning are cleared, so values set before a reload are
    // lost; of the metrics only x_advance is refilled, from the entry widths.
    memset(glyphs, 0, sizeof glyphs);
    memset(x_advance, 0, sizeof x_advance);
    memset(y_advance, 0, sizeof y_advance);
    memset(x_lead, 0, sizeof x_lead);
    memset(y_lead, 0, sizeof y_lead);
    memset(kerning, 0, sizeof kerning);
    int widest = 0;
    int tallest = 0;
    for (int c = 0; c < 256; ++c) {
        if (!found[c]) continue;
        glyphs[c] = found[c];
        x_advance[c] = found[c]->w;
        if (found[c]->w > widest) widest = found[c]->w;
        if (found[c]->h > tallest) tallest = found[c]->h;
    }
    // e.g. an 'm' 11 pixels wide gives a word separation of 5, never less than 2; without 'm' or
    // 'Q' the widest or tallest glyph stands in.
    int m_width = glyphs['m'] ? glyphs['m']->w : widest;
    word_separation = m_width / 2 < 2 ? 2 : m_width / 2;
    line_separation = glyphs['Q'] ? glyphs['Q']->h : tallest;
}

// A character with no glyph, such as a space missing from the atlas, advances by word_separation;
// either advance is scaled and then truncated.
int Font::xadvance(unsigned char c) const {
    return trunc_metric(scale * float(glyphs[c] ? x_advance[c] : word_separation));
}

int Font::yadvance(unsigned char c) const { return glyphs[c] ? trunc_metric(scale * float(y_advance[c])) : 0; }

int Font::char_xlead(char c) const { return trunc_metric(scale * float(x_lead[static_cast<unsigned char>(c)])); }
int Font::char_ylead(char c) const { return trunc_metric(scale * float(y_lead[static_cast<unsigned char>(c)])); }

int Font::line_height() const { return trunc_metric(float(line_separation) * scale); }

// The width of the widest line: the sum restarts at each newline, so "ab\nc" gives the larger of a
// + b and c; kerning and leads are not counted.
int Font::string_width(const char* s) const {
    long widest = 0;
    long line = 0;
    for (; *s; ++s) {
        if (*s == '\n') {
            line = 0;
            continue;
        }
        line += xadvance(static_cast<unsigned char>(*s));
        if (line > widest) widest = line;
    }
    return static_cast<int>(widest);
}

// Lines are newlines plus one, so an empty string is one line tall and a trailing newline adds a
// line.
int Font::string_height(const char* s) const {
    int lines = 1;
    for (; *s; ++s) lines += *s == '\n';
    return lines * line_height();
}

const char* Font::wrap_string(const char* s, int width) const {
    // One buffer for all fonts; it keeps the largest size it grew to. The
    // output adds at most one newline per word, so twice the input is room.
    static std::vector<char> buffer;
    size_t need = 2 * strlen(s) + 1;
    if (buffer.size() < need) buffer.resize(need);
    char* out = buffer.data();
    long line = 0;
    while (*s) {
        const char* word_end = s;
        long w = 0;
        while (*word_end && !is_break(*word_end)) w += xadvance(static_cast<unsigned char>(*word_end++));
        long total = line + w;
        // Each word is measured whole before it is placed; if it would pass width it starts a new
        // line, e.g. width 100 with 70 used and a 40-wide word: 110 > 100, so a newline goes first
        // and the line becomes 40. A word wider than width always gets a newline before it and
        // stays unbroken.
        if (total > width) {
            *out++ = '\n';
            total = w;
        }
        while (s < word_end) *out++ = *s++;
        line = total;
        // Every member of a run of breaks advances by the run's first member.
        int run_advance = is_break(*s) ? xadvance(static_cast<unsigned char>(*s)) : 0;
        while (is_break(*s)) {
            *out++ = *s;
            // A newline in the input restarts the count; other breaks add to it.
            if (*s == '\n')
                line = 0;
            else
                line += run_advance;
            ++s;
        }
    }
    *out = '\0';
    // The result points into the shared buffer, so it is good only until the next wrap_string
    // call.
    return buffer.data();
}

// Raw binding: the string is at self + 1 and the width at self + 2; lua_pushstring copies the
// result out of the shared buffer.
int Font::script_wrap_string(lua_State* L, int self) {
    const char* s = zs::check_lstring(L, self + 1);
    int width = 0;
    LCcheck(L, &width, self + 2);
    lua_pushstring(L, wrap_string(s, width));
    return 1;
}

// The pen starts at (x, y) with +y up, so a newline moves it down by line_height and back to x;
// sprites are pushed onto list and the new head is returned.
BaseSprite_* spritelist_from_string(BaseSprite_* list, const Font* font, const char* s, int x, int y,
                                    const Color* color) {
    long px = x;
    long py = y;
    Color current = *color;
    for (const char* p = s; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '\n') {
            py -= font->line_height();
            px = x;
            continue;
        }
        // '#~' then digits and dots sets the tint to that multiple of color's RGB, alpha kept:
        // "#~2hi" reads "2" and leaves p on the '2', so the loop resumes at 'h'.
        if (c == '#' && p[1] == '~') {
            char number[kIntensityChars + 1];
            int n = 0;
            const char* q = p + 2;
            for (; (*q >= '0' && *q <= '9') || *q == '.'; ++q)
                if (n < kIntensityChars) number[n++] = *q;
            number[n] = '\0';
            float k = static_cast<float>(atof(number));
            current = Color{k * color->r, k * color->g, k * color->b, color->a};
            p = q - 1;  // the loop steps past the number's last character
            continue;
        }
        const SpriteAtlasEntry_* glyph = font->glyphs[c];
        if (!glyph) {
            px += font->xadvance(c);
            continue;
        }
        // Kerning pairs this byte with whatever byte came before it in s, and is skipped for the
        // first.
        if (p != s) px += font->get_kerning(p[-1], *p);
        BaseSprite_* sprite = make_sprite();
        sprite_fillfromentry(sprite, glyph);
        // Position is the pen plus this character's lead; size is the glyph's size scaled and
        // truncated.
        sprite->x = sprite_field(double(px + font->char_xlead(*p)));
        sprite->y = sprite_field(double(py + font->char_ylead(*p)));
        sprite->color = current;  // unturned, pivot at the corner, as made
        sprite->w = sprite_field(double(trunc_metric(float(glyph->w) * font->scale)));
        sprite->h = sprite_field(double(trunc_metric(float(glyph->h) * font->scale)));
        spritelist_push(&list, sprite);
        px += font->xadvance(c);
        py += font->yadvance(c);
    }
    return list;
}

// ---- CDrawText -----------------------------------------------------------------

CDrawText::CDrawText(GO* owner) : Component(owner, PRIORITY_LATE) {}

CDrawText::~CDrawText() {
    free_lstring(message);
    // Drops the reference set_font took.
    if (font) font->release();
}

void CDrawText::set_font(Font* f) {
    // The new font is referenced before the old one is released, so reassigning the same font
    // never releases it before it is referenced again.
    if (f) f->reference();
    if (font) font->release();
    font = f;
}

void CDrawText::render(Camera* camera) {
    // Nothing is drawn without a message or a camera; a missing font is reported once per
    // component and then skipped.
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
    // The owner's position plus offset, truncated to whole pixels.
    int x = trunc_metric(p.x + offset.x);
    int y = trunc_metric(p.y + offset.y);
    *list = spritelist_from_string(*list, font, message->chars(), x, y, &color);
}

// wrap_string is registered through script_wrap_string as a raw binding, which reads its own
// arguments from the Lua stack.
ZCLASS(Font, Object)
    ZPROPERTY(word_separation)
    ZPROPERTY(line_separation)
    ZPROPERTY(scale)
    ZMETHOD(load)
    ZMETHOD(char_xadvance)
    ZMETHOD(char_yadvance)
    ZMETHOD(char_xlead)
    ZMETHOD(char_ylead)
    ZMETHOD(set_char_xadvance)
    ZMETHOD(set_char_yadvance)
    ZMETHOD(set_char_xlead)
    ZMETHOD(set_char_ylead)
    ZMETHOD(get_kerning)
    ZMETHOD(set_kerning)
    ZMETHOD(line_height)
    ZMETHOD(string_width)
    ZMETHOD(string_height)
    ZMETHOD_NAMED("wrap_string", script_wrap_string, Raw)
ZCLASS_END

ZCLASS(CDrawText, Component)
    ZPROPERTY(offset)
    ZPROPERTY(message)
    ZGETSET(font, get_font, set_font)
    ZPROPERTY(color)
    ZPROPERTY(layer)
ZCLASS_END
