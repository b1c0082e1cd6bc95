// Fonts and text: metrics from atlas entries, measuring and wrapping as
// tables of strings, the sprites text is laid out into, and CDrawText
// drawing in colour through a running game (pixels read back; 2 levels of
// tolerance per channel for Mesa's rounding, points a few pixels inside a
// glyph, never on its edge).
#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <memory>
#include <vector>

#include "atlas_writer.h"
#include "support/gl_game_test.h"
#include "effects/text.h"
#include "effects/truetype.h"
#include "render/sprite.h"

namespace {

std::unique_ptr<Font> make_font() { return std::unique_ptr<Font>(new Font(nullptr)); }

TEST(FontLoad, SeparationsComeFromMAndQOrTheWidestAndTallestWithoutThem) {
    struct Case {
        const char* chars;
        std::vector<std::pair<int, int>> sizes;
        int word_separation, line_separation;
    } cases[] = {
        {"mQ", {{3, 5}, {6, 12}}, 2, 12},  // half of 3 is below the minimum
        {"mQ", {{9, 5}, {6, 12}}, 4, 12},  // floor(9 / 2)
        {"ab", {{5, 7}, {11, 9}}, 5, 9},   // no 'm', no 'Q': widest 11, tallest 9
        {"", {}, 2, 0},                    // nothing at all
    };
    for (const auto& c : cases) {
        MemoryAtlas a("g", c.sizes);
        auto f = make_font();
        f->load(&a.atlas, "g", c.chars);
        EXPECT_EQ(f->word_separation, c.word_separation) << c.chars;
        EXPECT_EQ(f->line_separation, c.line_separation) << c.chars;
        for (size_t k = 0; k < c.sizes.size(); ++k) {
            unsigned char ch = static_cast<unsigned char>(c.chars[k]);
            EXPECT_EQ(f->glyphs[ch], &a.entries[k]);
            EXPECT_EQ(f->x_advance[ch], c.sizes[k].first);
        }
    }
}

TEST(FontLoad, AMissingEntryIsAScriptErrorAndKeepsTheFont) {
    MemoryAtlas a("g", {{4, 4}});
    auto f = make_font();
    f->load(&a.atlas, "g", "x");
    try {
        f->load(&a.atlas, "g", "xy");
        FAIL() << "loaded a font with a missing glyph";
    } catch (const ScriptError& e) {
        EXPECT_STREQ(e.what(), "couldn't find g2 in atlas");
    }
    EXPECT_EQ(f->glyphs['x'], &a.entries[0]);
}

TEST(FontMetrics, ScaledMetricsTruncateTowardZero) {
    MemoryAtlas a("g", {{7, 10}, {9, 12}});
    auto f = make_font();
    f->load(&a.atlas, "g", "am");  // word separation 4
    f->scale = 1.5f;
    f->set_char_xlead('a', -3);
    f->set_char_yadvance('a', 5);
    f->set_char_yadvance(' ', 5);
    EXPECT_EQ(f->char_xadvance('a'), 10);  // 10.5
    EXPECT_EQ(f->char_xadvance(' '), 6);   // no glyph: the word separation, scaled
    EXPECT_EQ(f->char_xlead('a'), -4);     // -4.5
    EXPECT_EQ(f->char_yadvance('a'), 7);
    EXPECT_EQ(f->char_yadvance(' '), 0);  // no glyph, no vertical advance
    f->set_kerning('a', 'm', -2);
    EXPECT_EQ(f->get_kerning('a', 'm'), -2);  // unscaled
    EXPECT_EQ(f->line_height(), 18);          // no 'Q': the tallest glyph, 12, times 1.5
}

// Glyphs: 'a' 10 wide, 'b' 20, 'c' 30, 'm' 20 (word separation 10), 'Q'
// 16 high, ' ' 2 wide; '\t' has no glyph (advance 10).
std::unique_ptr<Font> measuring_font(MemoryAtlas* a) {
    auto f = make_font();
    f->load(&a->atlas, "g", "abcmQ ");
    return f;
}
MemoryAtlas measuring_atlas() {
    return MemoryAtlas("g", {{10, 8}, {20, 8}, {30, 8}, {20, 8}, {8, 16}, {2, 8}});
}

TEST(FontMeasure, WidthIsTheWidestLineAndHeightCountsLines) {
    MemoryAtlas a = measuring_atlas();
    auto f = measuring_font(&a);
    struct Case {
        const char* s;
        int width, height;
    } cases[] = {
        {"", 0, 16},        {"ab\nabc", 60, 32},
        {"a\nb\n", 20, 48}, {"a\tb", 40, 16},  // no glyph: the word separation
        {"c\n\n", 30, 48},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f->string_width(c.s), c.width) << c.s;
        EXPECT_EQ(f->string_height(c.s), c.height) << c.s;
    }
    f->scale = 0.5f;
    EXPECT_EQ(f->string_width("ab\nabc"), 30);
    EXPECT_EQ(f->string_height("a\nb"), 16);
}

TEST(FontWrap, BreaksGoBeforeWordsAndSpacesStayBehind) {
    MemoryAtlas a = measuring_atlas();
    auto f = measuring_font(&a);
    struct Case {
        const char* s;
        int width;
        const char* wrapped;
    } cases[] = {
        {"aaa\tbbb", 60, "aaa\t\nbbb"},    // 30 + 10 + 60: the tab stays on the first line
        {"ccc", 60, "\nccc"},              // wider than the limit: a break before it
        {"aa\naa\taa", 50, "aa\naa\taa"},  // the newline starts a fresh line
        {"aa \t\taa", 50, "aa \t\taa"},    // the run advances by its first member: 3 x 2
        {"aa\t  aa", 50, "aa\t  \naa"},    // ... here 3 x 10
        {"", 10, ""},
        {"a b c", 0, "\na \nb \nc"},
    };
    for (const auto& c : cases) EXPECT_STREQ(f->wrap_string(c.s, c.width), c.wrapped) << c.s;
}

// ---- laying text out -------------------------------------------------------------

class TextLayout : public GLGameTest {
protected:
    struct Placed {
        int x, y, w, h;
        float red;
    };
    // The sprites of `s` from pen (100, 50) in red, in the order laid out.
    std::vector<Placed> lay_out(const Font* f, const char* s) {
        std::vector<Placed> out;
        r->begin_frame();
        Color red{1, 0, 0, 1};
        BaseSprite_* head = spritelist_from_string(nullptr, f, s, 100, 50, &red);
        int n = head ? head->count : 0;
        for (BaseSprite_* p = head; p; p = p->next) {
            EXPECT_EQ(p->count, n--);
            EXPECT_FLOAT_EQ(p->color.a, 1.0f);
            EXPECT_FLOAT_EQ(p->color.g, 0.0f);
            out.insert(out.begin(), Placed{p->x, p->y, p->w, p->h, p->color.r});
        }
        r->end_frame();
        return out;
    }
};

TEST_F(TextLayout, GlyphsFollowThePenWithKerningLeadsAndIntensity) {
    MemoryAtlas a = measuring_atlas();
    auto f = measuring_font(&a);
    f->set_kerning('a', 'b', -3);
    f->set_kerning('\n', 'b', 5);
    std::string long_escape = "#~" + std::string(40, '0') + "1a";
    struct Case {
        std::string s;
        std::vector<Placed> placed;
    } cases[] = {
        {"ab", {{100, 50, 10, 8, 1}, {107, 50, 20, 8, 1}}},    // kerning a -> b
        {"a\tc", {{100, 50, 10, 8, 1}, {120, 50, 30, 8, 1}}},  // no glyph: word separation
        {"c\nb", {{100, 50, 30, 8, 1}, {105, 34, 20, 8, 1}}},  // new line; kerning from '\n'
        {"#~0.5a#~2a", {{100, 50, 10, 8, 0.5f}, {110, 50, 10, 8, 2.0f}}},
        {"#~a", {{100, 50, 10, 8, 0}}},        // no number: black
        {long_escape, {{100, 50, 10, 8, 0}}},  // cut at 23 characters: all zeros
        {"#a", {{110, 50, 10, 8, 1}}},         // '#' alone is a character
    };
    for (const auto& c : cases) {
        auto got = lay_out(f.get(), c.s.c_str());
        ASSERT_EQ(got.size(), c.placed.size()) << c.s;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].x, c.placed[i].x) << c.s << " #" << i;
            EXPECT_EQ(got[i].y, c.placed[i].y) << c.s << " #" << i;
            EXPECT_EQ(got[i].w, c.placed[i].w) << c.s << " #" << i;
            EXPECT_EQ(got[i].h, c.placed[i].h) << c.s << " #" << i;
            EXPECT_FLOAT_EQ(got[i].red, c.placed[i].red) << c.s << " #" << i;
        }
    }
    // Leads and sizes scale; the kerning does not.
    f->scale = 2.0f;
    f->set_char_xlead('b', 2);
    f->set_char_ylead('b', -1);
    auto got = lay_out(f.get(), "ab");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].x, 100 + 20 - 3 + 4);
    EXPECT_EQ(got[1].y, 50 - 2);
    EXPECT_EQ(got[1].w, 40);
    EXPECT_EQ(got[1].h, 16);
}

// ---- drawing through a game -----------------------------------------------------

const Rgb kRed = {255, 0, 0};
const Rgb kHalfRed = {128, 0, 0};

class TextDrawing : public GLGameTest {
protected:
    void SetUp() override {
        GLGameTest::SetUp();
        if (HasFatalFailure()) return;
        // 'A' 8 x 10 and 'B' 6 x 10, white; 'Q' gives the line height.
        ASSERT_TRUE(write_test_atlas((dir / "resources" / "glyphs").string(), 32, 16,
                                     {{"g1", 0, 0, 8, 10, 255, 255, 255},
                                      {"g2", 10, 0, 6, 10, 255, 255, 255},
                                      {"g3", 18, 0, 8, 12, 255, 255, 255}}));
    }
    std::string game_with_text(const std::string& setup) {
        return "function game_init()\n"
               "  font = game:create_object('Font')\n"
               "  font:load(game:atlas('resources/glyphs'), 'g', 'ABQ')\n"
               "  local go = world:create_go()\n"
               "  go:gravity_scale(0)\n"
               "  go:pos({100, 100})\n"
               "  text = go:add_component('CDrawText')\n" +
               setup + "end\n";
    }
};

TEST_F(TextDrawing, TextDrawsInItsColourAndAnEscapeHalvesIt) {
    start(
        game_with_text("  text:font(font)\n  text:color({1, 0, 0, 1})\n"
                       "  text:message('AB#~0.5A\\nB')\n"));
    frame();
    frame();
    EXPECT_PIXEL(104, 105, kRed);      // A: 100..108
    EXPECT_PIXEL(111, 105, kRed);      // B: 108..114
    EXPECT_PIXEL(118, 105, kHalfRed);  // A after the escape: 114..122
    EXPECT_PIXEL(125, 105, kBackground);
    EXPECT_PIXEL(103, 93, kHalfRed);  // B on the next line, 12 lower: the intensity holds
    EXPECT_PIXEL(110, 93, kBackground);
}

TEST_F(TextDrawing, WithoutAMessageOrAFontNothingIsDrawnAndTheGameGoesOn) {
    start(game_with_text(""));
    frame();
    EXPECT_PIXEL(104, 105, kBackground);
    ok("text:message('AAA')");
    ::testing::internal::CaptureStderr();
    frame();
    frame();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_PIXEL(104, 105, kBackground);
    const std::string warning = "CDrawText was not given a font";
    size_t first = err.find(warning);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(warning, first + 1), std::string::npos) << "warned more than once: " << err;
    ok("text:font(font)");
    frame();
    EXPECT_PIXEL(104, 105, (Rgb{255, 255, 255}));
}

TEST_F(TextDrawing, AHugeMessageDrawsItsStartAndWarnsOnce) {
    // 16 MB of text: only the first 65,536 bytes are laid out each frame, so
    // the frame arena stays small; the start is drawn as usual.
    start(game_with_text("  text:font(font)\n  text:message(string.rep('A', 16 * 1024 * 1024))\n"));
    ::testing::internal::CaptureStderr();
    frame();
    frame();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_PIXEL(104, 105, (Rgb{255, 255, 255}));
    const std::string warning = "only its first 65536 are drawn";
    size_t first = err.find(warning);
    EXPECT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(warning, first + 1), std::string::npos) << "warned more than once: " << err;
}

TEST_F(TextDrawing, ScriptSurface) {
    start(game_with_text(""));
    ok("assert(font:char_xadvance('A') == 8)\n"
       "assert(font:string_width('AB\\nA') == 14)\n"
       "assert(font:wrap_string('AB AB', 20) == 'AB \\nAB')\n"
       "font:scale(2)\n"
       "assert(font:line_height() == 24)\n"
       "text:font(font)\n"
       "assert(text:font() == font)\n"
       "text:font(nil)\n"
       "assert(text:font() == nil)\n");
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"font:char_xadvance('AB')", "is not a single character string"},
        {"font:set_kerning('A', 7, 1)", "is not a single character string"},
        {"font:load(game:atlas('resources/glyphs'), 'h', 'A')", "couldn't find h1 in atlas"},
        {"font:load(nil, 'g', 'A')", "needs an atlas"},
    };
    for (const auto& c : cases) {
        r->begin_frame();
        ASSERT_EQ(luaL_loadstring(L, c.code), LUA_OK);
        ASSERT_NE(lua_pcall(L, 0, 0, 0), LUA_OK) << c.code;
        std::string error = lua_tostring(L, -1);
        lua_pop(L, 1);
        r->end_frame();
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
}

}  // namespace

// ---- fonts from font files -----------------------------------------------------

namespace {

std::string font_path(const char* name) { return (source_root() / "tests/data/fonts" / name).string(); }

TEST(Utf8, CharactersDecodeAndBadBytesReadAsReplacementOneByteAtATime) {
    struct Case {
        const char* text;
        uint32_t codepoint;
        int length;
    } cases[] = {
        {"A", 'A', 1},
        {"\xC3\xA9", 0xE9, 2},              // é
        {"\xE6\x97\xA5", 0x65E5, 3},        // 日
        {"\xF0\x9F\x98\x80", 0x1F600, 4},   // outside the basic plane
        {"\xC3(", 0xFFFD, 1},               // a continuation byte missing
        {"\xE6\x97", 0xFFFD, 1},            // cut short by the end of the text
        {"\xC0\xAF", 0xFFFD, 1},            // overlong '/'
        {"\xED\xA0\x80", 0xFFFD, 1},        // a surrogate
        {"\xA9", 0xFFFD, 1},                // a lone continuation byte
        {"\xF4\x90\x80\x80", 0xFFFD, 1},    // past U+10FFFF
    };
    for (const Case& c : cases) {
        const char* p = c.text;
        EXPECT_EQ(utf8_next(&p), c.codepoint) << c.text;
        EXPECT_EQ(p - c.text, c.length) << c.text;
    }
}

// The table directory of an OpenType file whose glyphs are bitmaps only.
std::string bitmap_only_font() {
    std::string f("\x00\x01\x00\x00\x00\x05\x00\x40\x00\x02\x00\x10", 12);
    for (const char* tag : {"EBDT", "EBLC", "cmap", "head", "hhea"}) f += std::string(tag, 4) + std::string(12, '\0');
    return f;
}

class FontFiles : public GLGameTest {
protected:
    // A file in the game folder with these bytes.
    std::string write_file(const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return name;
    }
};

TEST_F(FontFiles, AFileThatIsNoOutlineFontIsAScriptErrorNamingItAndWhy) {
    start("function game_init() end\n");
    struct Case {
        std::string call, error;
    } cases[] = {
        {"game:font('nowhere.ttf', 16)", "nowhere.ttf: No such file or directory"},
        {"game:font('" + write_file("notes.ttf", "just some words, not a font") + "', 16)",
         "notes.ttf is not a TrueType or OpenType font"},
        {"game:font('" + write_file("bitmaps.ttf", bitmap_only_font()) + "', 16)",
         "bitmaps.ttf has only bitmap glyphs (no outlines)"},
        {"game:font('" + write_file("short.ttf", std::string("\x00\x01\x00\x00\x00\x09", 6)) + "', 16)",
         "short.ttf is too short to be a font file"},
        {"game:font('" + font_path("DejaVuSans-subset.ttf") + "', 0)", "a font's pixel size is 1 to 512, got 0"},
    };
    for (const Case& c : cases) {
        const std::string got = run(c.call);
        EXPECT_NE(got.find(c.error), std::string::npos) << c.call << ": " << got;
    }
}

// The glyph tool refuses the same bitmap-only font, with the same reason
// and a failing exit status, instead of writing blank glyphs.
TEST_F(FontFiles, TheGlyphToolRefusesABitmapOnlyFont) {
    const char* exe = getenv("ZINDER_EXE");
    ASSERT_TRUE(exe && *exe) << "ZINDER_EXE names the engine executable; the tool sits beside it";
    const std::string tool = (std::filesystem::path(exe).parent_path() / "font_glyphs").string();
    const std::string font = (dir / write_file("bitmaps.ttf", bitmap_only_font())).string();
    const std::string log = (dir / "font_glyphs.log").string();
    const int status = system(("'" + tool + "' '" + font + "' 16 A '" + dir.string() + "' g > '" + log + "' 2>&1").c_str());
    std::stringstream text;
    text << std::ifstream(log).rdbuf();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(text.str().find("has only bitmap glyphs (no outlines)"), std::string::npos) << text.str();
    EXPECT_FALSE(std::filesystem::exists(dir / "g1.png"));
}

// Metrics of a font file through the script surface: one advance per UTF-8
// character, not per byte; the missing-glyph box for a character the file
// lacks; a wrap that keeps multi-byte characters whole.
TEST_F(FontFiles, MeasuresAndWrapsUtf8Characters) {
    start("function game_init()\n"
          "  font = game:font('" + font_path("DejaVuSans-subset.ttf") + "', 20)\n"
          "end\n");
    auto* font = global_object<Font>("font");
    ASSERT_NE(font, nullptr);
    ASSERT_NE(font->face, nullptr);
    const int e_acute = font->face->glyph(0xE9).advance;
    EXPECT_GT(e_acute, 5);
    EXPECT_EQ(number("font:string_width('\xC3\xA9')"), e_acute) << "one character, not two";
    EXPECT_NE(font->face->glyph(0xDF).index, 0) << "the subset has \xC3\x9F";
    EXPECT_EQ(font->face->glyph(0x65E5).index, 0) << "but not \xE6\x97\xA5: the missing-glyph box";
    EXPECT_GT(font->face->glyph(0x65E5).w, 0) << "which has ink";
    EXPECT_EQ(number("font:line_height()"), font->face->line_height());
    EXPECT_EQ(global("font:wrap_string('\xC3\xA9t\xC3\xA9 \xC3\xA9t\xC3\xA9', font:string_width('\xC3\xA9t\xC3\xA9 '))"),
              "\xC3\xA9t\xC3\xA9 \n\xC3\xA9t\xC3\xA9");
    // Loaded from an atlas afterwards, it is an atlas font: bytes, not UTF-8.
    write_test_atlas((dir / "resources" / "glyphs").string(), 16, 16, {{"g1", 0, 0, 8, 10, 255, 255, 255}});
    ok("atlas_font = game:font('" + font_path("DejaVuSans-subset.ttf") + "', 20)\n"
       "atlas_font:load(game:atlas('resources/glyphs'), 'g', 'A')");
    EXPECT_EQ(global_object<Font>("atlas_font")->face, nullptr);
    EXPECT_EQ(number("atlas_font:string_width('\xC3\xA9')"), 2 * 4) << "two bytes without glyphs, each moving half of 'A''s 8";
    EXPECT_GT(number("font:get_kerning('A', 'V')"), -20);
    EXPECT_LT(number("font:get_kerning('A', 'V')"), 0) << "DejaVu Sans kerns AV";
}

// Texts in three fonts from three files on one camera layer, drawn in one
// frame: each text's ink fills exactly the glyph pictures its layout
// places (one per character, so "é" is one glyph), whole: an italic's
// overhang past its advance is drawn, not cut.
TEST_F(FontFiles, TextsOfSeveralFilesOnOneLayerDrawEveryGlyphWhole) {
    struct Case {
        const char* file;
        const char* text;
        int glyphs;
    } cases[] = {
        {"DejaVuSans-subset.ttf", "A\xC3\xA9\xC3\x9F", 3},  // Aéß
        {"DroidSansFallback-subset.ttf", "\xE6\x97\xA5\xE6\x9C\xAC", 2},  // 日本
        {"DejaVuSans-Oblique-subset.ttf", "ff", 2},
        {"DejaVuSans-subset.ttf", "\xE6\x97\xA5", 1},  // no 日 in this file: its box
    };
    std::string init = "function game_init()\n  texts = {}\n";
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        init += "  local go = world:create_go()\n  go:gravity_scale(0)\n  go:pos({200, " +
                std::to_string(500 - 100 * int(i)) + "})\n  texts[" + std::to_string(i + 1) +
                "] = go:add_component('CDrawText', {font = game:font('" + font_path(cases[i].file) +
                "', 40), message = '" + cases[i].text + "', color = {0, 0, 0, 1}, layer = 5})\n";
    start(init + "end\n");
    frame();
    // The whole picture, read before any later frame clears it.
    std::vector<unsigned char> screen(size_t(1280 * 720 * 3));
    glReadPixels(0, 0, 1280, 720, GL_RGB, GL_UNSIGNED_BYTE, screen.data());
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(cases[i].text);
        const int pen_y = 500 - 100 * int(i);
        // Where the ink is: pixels darker than the background, in a block
        // around the pen.
        int ink_left = 1 << 20, ink_bottom = 1 << 20, ink_right = -(1 << 20), ink_top = -(1 << 20);
        for (int y = pen_y - 40; y < pen_y + 90; ++y)
            for (int x = 150; x < 350; ++x)
                if (screen[size_t((y * 1280 + x) * 3)] < kBackground[0] - 8) {
                    ink_left = std::min(ink_left, x);
                    ink_bottom = std::min(ink_bottom, y);
                    ink_right = std::max(ink_right, x + 1);
                    ink_top = std::max(ink_top, y + 1);
                }
        // Where the layout puts the glyph pictures.
        lua_getglobal(L, "texts");
        lua_rawgeti(L, -1, int(i) + 1);
        auto* text = static_cast<CDrawText*>(LCcheck_object(L, -1));
        lua_pop(L, 2);
        int left = 1 << 20, bottom = 1 << 20, right = -(1 << 20), top = -(1 << 20), count = 0;
        {
            FrameScope f;
            const Color black{0, 0, 0, 1};
            for (BaseSprite_* s = spritelist_from_string(nullptr, text->font.get(), cases[i].text, 200, pen_y, &black);
                 s; s = s->next, ++count) {
                left = std::min(left, int(s->x));
                bottom = std::min(bottom, int(s->y));
                right = std::max(right, s->x + s->w);
                top = std::max(top, s->y + s->h);
            }
        }
        EXPECT_EQ(count, cases[i].glyphs);
        // The ink stays inside the pictures and reaches within a pixel of
        // their edges (an edge pixel may be covered too faintly to show).
        EXPECT_GE(ink_left, left);
        EXPECT_LE(ink_left, left + 1);
        EXPECT_LE(ink_right, right);
        EXPECT_GE(ink_right, right - 1);
        EXPECT_GE(ink_bottom, bottom);
        EXPECT_LE(ink_bottom, bottom + 1);
        EXPECT_LE(ink_top, top);
        EXPECT_GE(ink_top, top - 1);
        if (std::string(cases[i].file).find("Oblique") != std::string::npos) {
            EXPECT_GT(ink_right, 200 + text->font->string_width(cases[i].text)) << "overhangs its advance";
        }
    }
}

}  // namespace
