// Sprite lists and the stock renderers on a real context: where each vertex
// builder puts a sprite (pivot, rotation, orientation of the picture), list
// order and each sprite's own texture, whole pictures at any size,
// per-sprite tints, rectangles, and the
// renderers the GL initializer makes.
//
// Every probe reads a pixel whose centre lies at least half a pixel inside
// or outside an edge and compares it exactly: the textures are sampled
// nearest and the colours are opaque, so there is no rounding to allow for.
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/typeinfo.h"
#include "render/sprite_renderers.h"
#include "render/texture.h"
#include "render/zinder_gl.h"
#include "sprite_test_support.h"

namespace {

const Rgb kRed = {255, 0, 0}, kGreen = {0, 255, 0}, kBlue = {0, 0, 255}, kYellow = {255, 255, 0};
const Rgb kWhite = {255, 255, 255}, kMagenta = {255, 0, 255};
const float kPi = 3.14159265358979f;

struct Probe {
    int x, y;
    Rgb want;
};

void expect_probes(const std::vector<Probe>& probes) {
    for (const Probe& p : probes)
        EXPECT_EQ(rgb_at(p.x, p.y), p.want) << "pixel (" << p.x << ", " << p.y << ")";
}

enum Which { BASE, ROTATING, COLORED };

Renderable* stock(Renderer* r, Which which) {
    switch (which) {
        case BASE:
            return r->base_sprite_list_renderer;
        case ROTATING:
            return r->sprite_list_renderer;
        default:
            return r->colored_sprite_list_renderer;
    }
}

const char* which_name(Which which) {
    switch (which) {
        case BASE:
            return "BaseSpriteListRenderer";
        case ROTATING:
            return "SpriteListRenderer";
        default:
            return "ColoredSpriteListRenderer";
    }
}

Rgb quadrant_colour(int x, int y) {
    const Rgb c[2][2] = {{kRed, kGreen}, {kBlue, kYellow}};
    return c[y][x];
}

Rgb column_colour(int x, int) {
    const Rgb c[3] = {kRed, kGreen, kBlue};
    return c[x];
}

template <class C>
Program* program_of(Object* o) {
    return static_cast<C*>(o)->program;
}

}  // namespace

// A 2 x 2 picture, rows top first: red, green / blue, yellow. With the
// default texture window a sprite shows it the right way up: blue at its
// bottom-left, green at its top-right.
struct PivotCase {
    const char* what;
    Which renderer;
    int x, y, w, h;
    float angle, origin_x, origin_y;
    std::vector<Probe> probes;
};

TEST_F(SpriteTest, SpritesSitAndTurnAboutTheirPivot) {
    Texture* quadrants =
        load_image(write_rgb_png(::testing::TempDir() + "quadrants.png", 2, 2, quadrant_colour))->texture;
    const PivotCase cases[] = {
        {"centred pivot: covers (95, 90)-(105, 110)",
         ROTATING,
         100,
         100,
         10,
         20,
         0.0f,
         0.5f,
         0.5f,
         {{96, 91, kBlue},
          {104, 91, kYellow},
          {96, 109, kRed},
          {104, 109, kGreen},
          {94, 100, kClearRgb},
          {105, 100, kClearRgb},
          {100, 89, kClearRgb},
          {100, 110, kClearRgb}}},
        {"axis-aligned builder: (x, y) is the bottom-left corner",
         BASE,
         100,
         100,
         10,
         20,
         0.0f,
         0.5f,
         0.5f,
         {{100, 100, kBlue},
          {109, 100, kYellow},
          {100, 119, kRed},
          {109, 119, kGreen},
          {99, 110, kClearRgb},
          {110, 110, kClearRgb},
          {105, 99, kClearRgb},
          {105, 120, kClearRgb}}},
        // Bottom edge from (200, 100) up to (200, 140), top-right corner at
        // (180, 140).
        {"quarter turn about the bottom-left corner",
         ROTATING,
         200,
         100,
         40,
         20,
         kPi / 2,
         0.0f,
         0.0f,
         {{199, 101, kBlue},
          {199, 139, kYellow},
          {181, 101, kRed},
          {181, 139, kGreen},
          {200, 120, kClearRgb},
          {179, 120, kClearRgb},
          {190, 99, kClearRgb},
          {190, 140, kClearRgb}}},
        {"half turn about the centre: upside down in place",
         COLORED,
         300,
         100,
         20,
         10,
         kPi,
         0.5f,
         0.5f,
         {{291, 96, kGreen},
          {309, 96, kRed},
          {291, 104, kYellow},
          {309, 104, kBlue},
          {289, 100, kClearRgb},
          {310, 100, kClearRgb}}},
    };
    for (const PivotCase& c : cases) {
        SCOPED_TRACE(c.what);
        glClear(GL_COLOR_BUFFER_BIT);
        BaseSprite_* s = sprite(quadrants, c.x, c.y, c.w, c.h);
        s->angle = c.angle;
        s->origin_x = c.origin_x;
        s->origin_y = c.origin_y;
        stock(r, c.renderer)->render(s);
        expect_probes(c.probes);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Sprites pushed A, B, C overlap in steps of 20 pixels. The list runs C, B,
// A and draws in that order, so A ends on top of B and B on top of C. B
// comes from another texture than A and C: each sprite shows its own
// texture, the list switching texture and back in the middle.
TEST_F(SpriteTest, ListsDrawInListOrderEachSpriteWithItsOwnTexture) {
    Texture* columns =
        load_image(write_rgb_png(::testing::TempDir() + "columns.png", 3, 1, column_colour))->texture;
    Texture* magenta =
        load_image(write_solid_png(::testing::TempDir() + "magenta.png", 1, 1, kMagenta))->texture;

    for (Which which : {BASE, ROTATING, COLORED}) {
        SCOPED_TRACE(which_name(which));
        glClear(GL_COLOR_BUFFER_BIT);
        BaseSprite_* list = nullptr;
        BaseSprite_* pushed[3];
        for (int i = 0; i < 3; ++i) {
            BaseSprite_* s = sprite(i == 1 ? magenta : columns, 300 + 20 * i, 200, 40, 20);
            s->u0 = i / 3.0f;  // column i of the texture
            s->u1 = (i + 1) / 3.0f;
            spritelist_push(&list, s);
            pushed[i] = s;
        }
        ASSERT_EQ(list, pushed[2]);
        EXPECT_EQ(list->count, 3);
        ASSERT_EQ(list->next, pushed[1]);
        EXPECT_EQ(list->next->count, 2);
        ASSERT_EQ(list->next->next, pushed[0]);
        EXPECT_EQ(list->next->next->count, 1);
        EXPECT_EQ(list->next->next->next, nullptr);

        stock(r, which)->render(list);
        expect_probes({{305, 210, kRed},      // A alone
                       {330, 210, kRed},      // A over B
                       {350, 210, kMagenta},  // B over C
                       {370, 210, kBlue},     // C alone
                       {299, 210, kClearRgb},
                       {380, 210, kClearRgb}});
    }
}

// An unturned sprite at its own size shows every row and column of its
// picture exactly once, wherever its pivot puts its edges: sizes 1 to 9
// each way, pivots at the corner (whole-pixel edges), the centre (half a
// pixel off for odd sizes) and a quarter of the size (a quarter off). The
// picture is the top-left w x h of a 9 x 9 one whose texels all differ;
// the test reads the block around the sprite and expects exactly that
// picture, right way up, with the clear colour all round.
TEST_F(SpriteTest, UnturnedSpritesShowEveryRowAndColumnOnce) {
    auto texel = [](int x, int y) { return Rgb{20 + 25 * x, 20 + 25 * y, 128}; };
    Texture* grid = load_image(write_rgb_png(::testing::TempDir() + "grid9.png", 9, 9, texel))->texture;
    const int px = 300, py = 300, side = 24;  // pivot, and the block read around it
    std::vector<unsigned char> block(size_t(side * side * 3));
    for (float origin : {0.0f, 0.5f, 0.25f})
        for (int w = 1; w <= 9; ++w)
            for (int h = 1; h <= 9; ++h) {
                SCOPED_TRACE("origin " + std::to_string(origin) + ", " + std::to_string(w) + " x " +
                             std::to_string(h));
                glClear(GL_COLOR_BUFFER_BIT);
                BaseSprite_* s = sprite(grid, px, py, w, h);
                s->u1 = w / 9.0f;
                s->v0 = h / 9.0f;  // the bottom edge shows row h - 1
                s->v1 = 0.0f;
                s->origin_x = s->origin_y = origin;
                r->sprite_list_renderer->render(s);
                const int x0 = px - side / 2, y0 = py - side / 2;
                glReadPixels(x0, y0, side, side, GL_RGB, GL_UNSIGNED_BYTE, block.data());
                // The picture's bottom-left pixel: the first one not clear.
                int left = side, bottom = side;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        const unsigned char* p = &block[size_t((y * side + x) * 3)];
                        if (Rgb{p[0], p[1], p[2]} == kClearRgb) continue;
                        if (x < left) left = x;
                        if (y < bottom) bottom = y;
                    }
                ASSERT_LT(left, side) << "nothing drawn";
                int wrong = 0;
                for (int y = 0; y < side; ++y)
                    for (int x = 0; x < side; ++x) {
                        const unsigned char* p = &block[size_t((y * side + x) * 3)];
                        const int col = x - left, row = h - 1 - (y - bottom);  // rows top first
                        const bool inside = col >= 0 && col < w && row >= 0 && row < h;
                        const Rgb want = inside ? texel(col, row) : kClearRgb;
                        if (Rgb{p[0], p[1], p[2]} != want && wrong++ < 3)
                            ADD_FAILURE() << "pixel " << col << ", " << row << " of the picture";
                    }
                EXPECT_EQ(wrong, 0);
                // The pivot stays within a pixel of where the origin puts it.
                EXPECT_NEAR(x0 + left, px - origin * w, 0.5f);
                EXPECT_NEAR(y0 + bottom, py - origin * h, 0.5f);
            }
}

// A list longer than one draw call takes: the sprites past the first
// call's worth must be drawn from their own corners, not the first call's
// again. After drawing, no element buffer is left bound for code that draws
// from indices in its own memory.
TEST_F(SpriteTest, ListsLongerThanOneDrawCallDrawEverySprite) {
    Texture* columns =
        load_image(write_rgb_png(::testing::TempDir() + "columns.png", 3, 1, column_colour))->texture;
    auto column_sprite = [&](int column, int x, int y) {
        BaseSprite_* s = sprite(columns, x, y, 10, 10);
        s->u0 = column / 3.0f;
        s->u1 = (column + 1) / 3.0f;
        return s;
    };
    for (Which which : {BASE, ROTATING, COLORED}) {
        SCOPED_TRACE(which_name(which));
        glClear(GL_COLOR_BUFFER_BIT);
        // Pushed first, so last in the list: the second call's two sprites.
        BaseSprite_* list = nullptr;
        spritelist_push(&list, column_sprite(0, 500, 400));
        spritelist_push(&list, column_sprite(1, 520, 400));
        for (int i = 0; i < GL_QUAD_BATCH - 1; ++i) spritelist_push(&list, column_sprite(1, 100, 100));
        spritelist_push(&list, column_sprite(2, 540, 400));  // the head, drawn first
        ASSERT_EQ(list->count, GL_QUAD_BATCH + 2);

        stock(r, which)->render(list);
        expect_probes({{505, 405, kRed},
                       {525, 405, kGreen},
                       {545, 405, kBlue},
                       {105, 105, kGreen},
                       {515, 405, kClearRgb}});
        GLint bound = -1;
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SpriteTest, ColouredListTintsEachSpriteWithItsOwnColour) {
    Texture* white = load_image(write_solid_png(::testing::TempDir() + "white.png", 1, 1, kWhite))->texture;
    BaseSprite_* list = nullptr;
    BaseSprite_* orange = sprite(white, 400, 300, 20, 20);
    orange->color = Color{1.0f, 0.5f, 0.0f, 1.0f};
    spritelist_push(&list, orange);
    BaseSprite_* clear = sprite(white, 430, 300, 20, 20);
    clear->color = Color{0.0f, 0.0f, 1.0f, 0.0f};  // fully transparent
    spritelist_push(&list, clear);
    BaseSprite_* blue = sprite(white, 460, 300, 20, 20);
    blue->color = Color{0.0f, 0.0f, 1.0f, 1.0f};
    spritelist_push(&list, blue);

    r->colored_sprite_list_renderer->render(list);
    Rgb got = rgb_at(410, 310);
    EXPECT_EQ(got[0], 255);
    EXPECT_NEAR(got[1], 128, 1) << "half green: rounding of the 0.5 tint";
    EXPECT_EQ(got[2], 0);
    EXPECT_EQ(rgb_at(440, 310), kClearRgb);
    EXPECT_EQ(rgb_at(470, 310), kBlue);

    // The plain renderer ignores the tint.
    r->sprite_list_renderer->render(list);
    EXPECT_EQ(rgb_at(410, 310), kWhite);
    EXPECT_EQ(rgb_at(440, 310), kWhite);
}

TEST_F(SpriteTest, NullListsDrawNothing) {
    SpriteListRenderer plain;
    ColoredSpriteListRenderer coloured;
    plain.render(nullptr);
    coloured.render(nullptr);
    EXPECT_EQ(plain.program, nullptr) << "returns before fetching its program";
    EXPECT_EQ(coloured.program, nullptr);

    BaseSpriteListRenderer base;
    base.render(nullptr);
    EXPECT_NE(base.program, nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_EQ(rgb_at(640, 360), kClearRgb);
}

// Outline corners at pixel centres, so each side covers one exact row or
// column of pixels.
TEST_F(SpriteTest, RectanglesFillOrOutline) {
    ColoredRect_ filled = {{0, 0, 10, 5}, nullptr, {1, 0, 0, 1}};
    ColoredRect_ outline = {{50.5f, 10.5f, 70.5f, 20.5f}, nullptr, {0, 0, 1, 1}};
    // A sprite draw first leaves its texture-coordinate array enabled; the
    // rectangle draws must not trip over it.
    Texture* white = load_image(write_solid_png(::testing::TempDir() + "white.png", 1, 1, kWhite))->texture;
    r->sprite_list_renderer->render(sprite(white, 600, 600, 4, 4));

    r->filled_rect_renderer->render(&filled);
    EXPECT_EQ(Texture::current_texture, 0u) << "the filled rectangle unbinds the texture";
    r->rect_renderer->render(&outline);
    expect_probes({{0, 0, kRed},
                   {9, 4, kRed},
                   {5, 2, kRed},
                   {10, 2, kClearRgb},
                   {5, 5, kClearRgb},
                   // the outline's four sides, then inside and outside it
                   {50, 15, kBlue},
                   {60, 20, kBlue},
                   {70, 15, kBlue},
                   {60, 10, kBlue},
                   {60, 15, kClearRgb},
                   {52, 12, kClearRgb},
                   {68, 18, kClearRgb},
                   {49, 15, kClearRgb},
                   {71, 15, kClearRgb},
                   {60, 21, kClearRgb},
                   {60, 9, kClearRgb}});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SpriteTest, MakeSpriteSetsTheDefaults) {
    BaseSprite_* s = make_sprite();
    EXPECT_EQ(s->u0, 0.0f);
    EXPECT_EQ(s->u1, 1.0f);
    EXPECT_EQ(s->v0, 1.0f);
    EXPECT_EQ(s->v1, 0.0f);
    EXPECT_EQ(s->w, 100);
    EXPECT_EQ(s->h, 100);
    EXPECT_EQ(s->angle, 0.0f);
    EXPECT_EQ(s->origin_x, 0.0f);
    EXPECT_EQ(s->origin_y, 0.0f);
    BaseSprite_* t = make_sprite();
    EXPECT_GE(reinterpret_cast<char*>(t) - reinterpret_cast<char*>(s), std::ptrdiff_t(sizeof(BaseSprite_)))
        << "each sprite is a record of its own in the frame arena";
}

TEST_F(GLTest, InitializerMakesTheFiveStockRenderersOnce) {
    Renderer* r = gl->renderer;
    const struct {
        Renderable* renderer;
        const char* class_name;
    } stock[] = {{r->base_sprite_list_renderer, "BaseSpriteListRenderer"},
                 {r->sprite_list_renderer, "SpriteListRenderer"},
                 {r->colored_sprite_list_renderer, "ColoredSpriteListRenderer"},
                 {r->rect_renderer, "RectRenderer"},
                 {r->filled_rect_renderer, "FilledRectRenderer"}};
    for (const auto& s : stock) {
        SCOPED_TRACE(s.class_name);
        ASSERT_NE(s.renderer, nullptr);
        EXPECT_STREQ(s.renderer->typeinfo()->name(), s.class_name);
    }
    ::testing::internal::CaptureStderr();
    renderer_gl_initialize(r);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(r->sprite_list_renderer, stock[1].renderer) << "a second run keeps them";
}

// Scripts create and subclass the renderers like any class: each is
// registered under its name below "Renderable", its factory makes one with
// no program, and it has metaclass support.
TEST(SpriteRendererClasses, AreScriptClassesBelowRenderable) {
    const struct {
        const char* name;
        Program* (*program)(Object*);
    } classes[] = {{"BaseSpriteListRenderer", program_of<BaseSpriteListRenderer>},
                   {"SpriteListRenderer", program_of<SpriteListRenderer>},
                   {"ColoredSpriteListRenderer", program_of<ColoredSpriteListRenderer>},
                   {"RectRenderer", program_of<RectRenderer>},
                   {"FilledRectRenderer", program_of<FilledRectRenderer>}};
    for (const auto& c : classes) {
        SCOPED_TRACE(c.name);
        TypeInfo* type = TypeRegistry::instance().find_type(c.name);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->parent(), &Renderable::Type);
        EXPECT_TRUE(type->methods.empty());
        EXPECT_TRUE(type->properties.empty());
        EXPECT_NE(type->metaclass_factory(), nullptr);
        Object* made = type->make_instance(nullptr);
        ASSERT_EQ(made->typeinfo(), type);
        EXPECT_EQ(c.program(made), nullptr);
        delete made;
    }
}
