// Fonts and text. A Font is either assembled from the entries of a sprite
// atlas named by a prefix and a running number, one glyph per byte value,
// or made from a TrueType or OpenType file by game:font (effects/truetype.h),
// whose glyphs are drawn as characters are first used. Both keep
// per-character metrics (advance, lead) and kerning in tables for the byte
// values (for a font file: the characters U+0000 to U+00FF), which scripts
// may tune; a font file's other characters take the file's own metrics.
//
// Metric tables hold raw values; `scale` multiplies every metric when it is
// read, truncated toward zero. Kerning alone is used unscaled.
//
// Laying out text (spritelist_from_string) walks the string a character
// at a time: a byte for an atlas font, a UTF-8 sequence for a font file. A
// newline moves the pen down one line, "#~<number>" sets the intensity of
// the glyphs that follow (the number, up to 23 characters of digits and
// dots, scales the passed colour's RGB), a character with a glyph draws it,
// and any other character advances the pen by the word separation. A font
// file has a glyph for every character from the space up: one it lacks
// draws the file's missing-glyph box.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/ref.h"
#include "core/vector.h"
#include "render/spriteatlas.h"
#include "world/camera.h"
#include "world/component.h"

class Game;
class Texture;
class TrueTypeFace;
struct BaseSprite_;

class Font : public Object {
    ZREFLECTED
    using Owner = Game;

    int32_t word_separation = 2;  // advance of a byte without a glyph, before scaling
    int32_t line_separation = 0;  // distance between lines, before scaling
    float scale = 1.0f;
    SpriteAtlasEntry_* glyphs[256] = {};
    int32_t x_advance[256] = {};
    int32_t y_advance[256] = {};
    int32_t x_lead[256] = {};
    int32_t y_lead[256] = {};
    int32_t kerning[256][256] = {};  // [previous byte][this byte]
    Game* game;
    TrueTypeFace* face = nullptr;  // the font file's glyphs; null for an atlas font

    explicit Font(Game* game);
    ~Font() override;

    // Makes this font from a font file at `pixel_size`: the glyphs of the
    // characters up to U+00FF are drawn at once and their metrics fill the
    // tables; word separation is the space's advance and line separation
    // the file's line height. A script error naming the file and why when it
    // cannot be read or has no outlines; the font is then left as it was.
    void load_file(const char* path, int pixel_size);
    // Empties the glyph, metric and kerning tables (before a font is loaded
    // into them anew).
    void clear_tables();

    // What layout needs of one character: its picture and raw metrics.
    // `has_glyph` false: the pen moves by word_separation; `drawn` false: a
    // glyph without ink (a font file's space), which only moves the pen.
    struct Glyph {
        bool has_glyph;
        bool drawn;
        Texture* texture;
        float u0, u1, v0, v1;
        int w, h;
        int32_t x_advance, y_advance, x_lead, y_lead;
    };
    void glyph_of(uint32_t c, Glyph* out) const;
    // The next character of `*s`, moving past it: a byte, or for a font
    // file a UTF-8 character.
    uint32_t next_char(const char** s) const;
    // Unscaled kerning between two characters.
    int kerning_of(uint32_t previous, uint32_t c) const;
    int scaled(int32_t v) const;

    // Glyph k of `chars` (1-based) is the entry "<prefix><k>"; its advance is
    // its width. The word separation is half the width of 'm' (at least 2)
    // and the line separation the height of 'Q'. A font without an 'm' takes
    // half its widest glyph instead, one without a 'Q' its tallest glyph. A
    // missing atlas or entry is a script error and leaves the font as it was.
    void load(SpriteAtlas_* atlas, const char* prefix, const char* chars);

    // Scaled metrics; see the header comment.
    int xadvance(uint32_t c) const;
    int yadvance(uint32_t c) const;
    int char_xadvance(char c) const { return xadvance(static_cast<unsigned char>(c)); }
    int char_yadvance(char c) const { return yadvance(static_cast<unsigned char>(c)); }
    int char_xlead(char c) const;
    int char_ylead(char c) const;
    void set_char_xadvance(char c, int v) { x_advance[static_cast<unsigned char>(c)] = v; }
    void set_char_yadvance(char c, int v) { y_advance[static_cast<unsigned char>(c)] = v; }
    void set_char_xlead(char c, int v) { x_lead[static_cast<unsigned char>(c)] = v; }
    void set_char_ylead(char c, int v) { y_lead[static_cast<unsigned char>(c)] = v; }
    int get_kerning(char a, char b) const {
        return kerning[static_cast<unsigned char>(a)][static_cast<unsigned char>(b)];
    }
    void set_kerning(char a, char b, int v) {
        kerning[static_cast<unsigned char>(a)][static_cast<unsigned char>(b)] = v;
    }
    int line_height() const;
    // The widest line's sum of x advances (leads and kerning not counted).
    int string_width(const char* s) const;
    // (1 + newlines) line heights.
    int string_height(const char* s) const;
    // Greedy word wrap: a newline goes before any word that would take its
    // line past `width`; spaces stay at the end of the line they follow.
    // Returns a buffer shared by every font, valid until the next wrap.
    const char* wrap_string(const char* s, int width) const;
    // Script form: copies the wrapped text into a script string.
    int script_wrap_string(lua_State* L, int self);
};

// Lays `s` out from pen (x, y) and pushes one sprite per glyph at the front
// of `list`; returns the new head. Lines go towards smaller y.
BaseSprite_* spritelist_from_string(BaseSprite_* list, const Font* font, const char* s, int x, int y,
                                    const Color* color);

// Draws `message` with `font` at the game object's position plus `offset`,
// through the camera's coloured sprite list of `layer`. Without a message
// nothing is drawn; with a message but no font nothing is drawn either, and
// one warning line says so.
class CDrawText : public Component {
    ZREFLECTED
    Vector_ offset{0.0f, 0.0f};
    LString* message = nullptr;
    Ref<Font> font;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    CameraLayer layer = 6;
    bool warned_ = false;
    bool warned_long_ = false;

    // The most bytes of `message` drawn: a bound on what one frame's layout
    // of one text may cost.
    static constexpr unsigned kMaxDrawnTextBytes = 65536;

    explicit CDrawText(GO* go);
    ~CDrawText() override;

    Font* get_font() const { return font.get(); }
    void set_font(Font* f) { font.reset(f); }
    void render(Camera* camera) override;
};
