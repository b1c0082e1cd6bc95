// The drawing components: the sprite and rectangle records they put on a
// camera's lists, and pictures drawn through running worlds and their
// cameras, read back pixel by pixel.
//
// Pixel checks allow 2 levels per channel: Mesa's rasteriser and the
// texture filter round 8-bit colours, and a tint multiplies two of them.
// Points are taken a few pixels inside or outside an edge, never on it.
#include <cmath>

#include "support/gl_game_test.h"
#include "components/sprite_components.h"
#include "components/test_display.h"
#include "render/image.h"
#include "render/sprite.h"

namespace {

const Rgb kRed = {255, 0, 0};
const Rgb kGreen = {0, 255, 0};
const Rgb kBlue = {0, 0, 255};
const Rgb kWhite = {255, 255, 255};

using SpriteRecords = GLGameTest;

// The records the components build, looked at on the camera's lists before
// the camera hands them over.
TEST_F(SpriteRecords, SpritesTakeTheirPlaceSizeAndListFromTheirProperties) {
    write_png("dot", 6, 4, kRed);
    start(
        "function game_init()\n"
        "  local go = world:create_go()\n"
        "  go:pos({10.9, -3.7})\n"
        "  go:angle(0.25)\n"
        "  plain = go:add_component('CStaticSprite', {entry = game:atlas_entry('resources/dot', 'dot'),\n"
        "                                             angle_offset = 0.5, layer = 2})\n"
        "  tinted = go:add_component('CColoredSprite', {\n"
        "    entry = game:atlas_entry(game:atlas('resources/dot'), 'dot'),\n"
        "    offset = {100, 20}, w = 31.99, h = 8.5, color = {0.5, 0.25, 1, 0.75}, layer = 5})\n"
        "  unset = go:add_component('CStaticSprite')\n"
        "end\n");
    Camera* cam = stage_camera();
    auto* plain = global_object<CStaticSprite>("plain");
    auto* tinted = global_object<CColoredSprite>("tinted");
    auto* unset = global_object<CStaticSprite>("unset");
    SpriteAtlas_* atlas = g->atlas("resources/dot");
    // Both look-ups of the script, by name and by atlas, met one cached atlas.
    ok("assert(game:atlas('resources/dot') == game:atlas('resources/dot'))");
    EXPECT_EQ(g->atlases.size(), 1u);

    r->begin_frame();
    plain->render(cam);
    tinted->render(cam);
    unset->render(cam);

    BaseSprite_* s = cam->sprites[2];
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->count, 1) << "the component without an entry draws nothing";
    EXPECT_EQ(s->x, 10) << "truncated toward zero";
    EXPECT_EQ(s->y, -3) << "truncated toward zero";
    EXPECT_EQ(s->w, 6);
    EXPECT_EQ(s->h, 4);
    EXPECT_FLOAT_EQ(s->origin_x, 0.5f);
    EXPECT_FLOAT_EQ(s->origin_y, 0.5f);
    EXPECT_NEAR(s->angle, 0.75f, 1e-6);
    EXPECT_EQ(s->texture, atlas->image->texture);

    BaseSprite_* t = cam->colored_sprites[5];
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(cam->sprites[5], nullptr) << "tinted sprites go on the coloured list";
    EXPECT_EQ(t->x, 110);
    EXPECT_EQ(t->y, 16);
    EXPECT_EQ(t->w, 31) << "the component's size, truncated, replaces the entry's";
    EXPECT_EQ(t->h, 8);
    EXPECT_FLOAT_EQ(t->color.r, 0.5f);
    EXPECT_FLOAT_EQ(t->color.g, 0.25f);
    EXPECT_FLOAT_EQ(t->color.b, 1.0f);
    EXPECT_FLOAT_EQ(t->color.a, 0.75f);
    cam->enqueue();
    r->end_frame();

    // Beyond the 16-bit sprite fields a coordinate or size stops at their
    // ends: 65636 must not come back as 100, on screen.
    ok("plain:offset({65636 - 10.9, -40000 + 3.7}) tinted:w(70000) tinted:h(-1e9)");
    r->begin_frame();
    plain->render(cam);
    tinted->render(cam);
    EXPECT_EQ(cam->sprites[2]->x, 32767);
    EXPECT_EQ(cam->sprites[2]->y, -32768);
    EXPECT_EQ(cam->colored_sprites[5]->w, 32767);
    EXPECT_EQ(cam->colored_sprites[5]->h, -32768);
    cam->enqueue();
    r->end_frame();
}

TEST_F(SpriteRecords, TestDisplayIsARectangleAroundItsGameObject) {
    start(
        "function game_init()\n"
        "  local go = world:create_go()\n"
        "  go:pos({100, 50})\n"
        "  plain = go:add_component('CTestDisplay')\n"
        "  moved = go:add_component('CTestDisplay', {offset = {10, -10}, w = 4, h = 30, layer = 0,\n"
        "                                           color = {0, 1, 0, 0.5}})\n"
        "end\n");
    Camera* cam = stage_camera();
    r->begin_frame();
    global_object<CTestDisplay>("plain")->render(cam);
    global_object<CTestDisplay>("moved")->render(cam);
    ColoredRect_* a = cam->rects[4];
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->next, nullptr);
    EXPECT_NEAR(a->rect.minx, 95, 1e-3);
    EXPECT_NEAR(a->rect.miny, 45, 1e-3);
    EXPECT_NEAR(a->rect.maxx, 105, 1e-3);
    EXPECT_NEAR(a->rect.maxy, 55, 1e-3);
    EXPECT_FLOAT_EQ(a->color.r, 1);
    EXPECT_FLOAT_EQ(a->color.g, 0);
    EXPECT_FLOAT_EQ(a->color.b, 1);
    EXPECT_FLOAT_EQ(a->color.a, 1);
    ColoredRect_* b = cam->rects[0];
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(b->rect.minx, 108, 1e-3);
    EXPECT_NEAR(b->rect.miny, 25, 1e-3);
    EXPECT_NEAR(b->rect.maxx, 112, 1e-3);
    EXPECT_NEAR(b->rect.maxy, 55, 1e-3);
    EXPECT_FLOAT_EQ(b->color.a, 0.5f);
    cam->enqueue();
    r->end_frame();
}

// A script may call render with nil for the camera; a layer outside 0..6
// names no list. Either way the drawing components put nothing anywhere
// (a stray layer index would land in the camera's neighbouring lists).
TEST_F(SpriteRecords, NoCameraOrALayerOutsideTheSevenDrawsNothing) {
    write_png("dot", 6, 4, kRed);
    start(
        "function game_init()\n"
        "  local dot = game:atlas_entry('resources/dot', 'dot')\n"
        "  local go = world:create_go()\n"
        "  parts = {go:add_component('CStaticSprite', {entry = dot}),\n"
        "           go:add_component('CColoredSprite', {entry = dot, w = 4, h = 4}),\n"
        "           go:add_component('CTestDisplay')}\n"
        "end\n");
    ok("for _, p in ipairs(parts) do p:render(nil) end");
    Camera* cam = stage_camera();
    for (int layer : {-1, 7}) {
        r->begin_frame();
        lua_getglobal(L, "parts");
        for (int i = 1; i <= 3; ++i) {
            lua_rawgeti(L, -1, i);
            auto* c = static_cast<Component*>(LCcheck_object(L, -1));
            lua_pop(L, 1);
            if (auto* s = dynamic_cast<CStaticSprite*>(c)) s->layer = layer;
            if (auto* t = dynamic_cast<CTestDisplay*>(c)) t->layer = layer;
            c->render(cam);
        }
        lua_pop(L, 1);
        for (int k = 0; k < CAMERA_LAYERS; ++k) {
            EXPECT_EQ(cam->base_sprites[k], nullptr) << "layer " << layer << " list " << k;
            EXPECT_EQ(cam->sprites[k], nullptr) << "layer " << layer << " list " << k;
            EXPECT_EQ(cam->colored_sprites[k], nullptr) << "layer " << layer << " list " << k;
            EXPECT_EQ(cam->rects[k], nullptr) << "layer " << layer << " list " << k;
        }
        cam->enqueue();
        r->end_frame();
    }
}

// A layer the camera does not have is refused where a script gives it, for
// every drawing component (the particle system's table: its own test),
// naming the range; the component keeps the layer it had.
TEST_F(SpriteRecords, ALayerOutsideTheSevenIsAScriptError) {
    start("function game_init() end\n");
    for (const char* cls : {"CStaticSprite", "CColoredSprite", "CTestDisplay", "CDrawText", "CMesh",
                            "CSpriterSprite", "CDrawTilemap", "CGradientScreenRect"}) {
        SCOPED_TRACE(cls);
        ok(std::string("c = world:create_go():add_component('") + cls + "') c:layer(2)");
        for (const char* bad : {"7", "9", "-1"}) {
            const std::string got = run(std::string("c:layer(") + bad + ")");
            EXPECT_NE(got.find("layer"), std::string::npos) << got;
            EXPECT_NE(got.find("an integer from 0 to 6 expected, got " + std::string(bad)), std::string::npos)
                << got;
        }
        EXPECT_EQ(eval("c:layer()"), "2");
        ok("c:layer(6) c:layer(0)");
    }
}

// ---- pictures --------------------------------------------------------------

using Pictures = GLGameTest;

// Three overlapping 40 x 40 pictures 20 pixels apart, on layers 2, 3 and 4,
// made top layer first: each layer covers the one below, whatever the order
// of creation. Within one layer the rectangles go over the sprites.
TEST_F(Pictures, LayersStackFromZeroUpAndRectanglesCoverSpritesOfTheirLayer) {
    write_png("red", 40, 40, kRed);
    write_png("blue", 40, 40, kBlue);
    start(
        "local function at(x, y) local go = world:create_go() go:pos({x, y}) return go end\n"
        "function game_init()\n"
        "  at(240, 200):add_component('CStaticSprite', {entry = game:atlas_entry('resources/blue', 'blue'), layer = 4})\n"
        "  at(220, 200):add_component('CTestDisplay', {w = 40, h = 40, color = {0, 1, 0, 1}, layer = 3})\n"
        "  at(200, 200):add_component('CStaticSprite', {entry = game:atlas_entry('resources/red', 'red'), layer = 2})\n"
        "  local both = at(400, 200)\n"
        "  both:add_component('CTestDisplay', {w = 10, h = 10, color = {0, 1, 0, 1}, layer = 5})\n"
        "  both:add_component('CStaticSprite', {entry = game:atlas_entry('resources/red', 'red'), layer = 5})\n"
        "end\n");
    frame();
    EXPECT_PIXEL(185, 200, kRed);
    EXPECT_PIXEL(210, 200, kGreen);  // layer 3 over layer 2
    EXPECT_PIXEL(230, 200, kBlue);   // layer 4 over layer 3
    EXPECT_PIXEL(255, 200, kBlue);
    EXPECT_PIXEL(265, 200, kBackground);
    EXPECT_PIXEL(400, 200, kGreen);  // the rectangle over the sprite of its layer
    EXPECT_PIXEL(390, 200, kRed);
    EXPECT_PIXEL(400, 190, kRed);
}

// A white picture drawn by CColoredSprite at its own size, multiplied by
// its colour; an angle of a quarter turn swaps the size on screen.
TEST_F(Pictures, ColoredSpriteTintsItsPictureAndDrawsAtItsOwnSize) {
    write_png("white", 8, 8, kWhite);
    start(
        "function game_init()\n"
        "  local white = game:atlas_entry('resources/white', 'white')\n"
        "  local go = world:create_go()\n"
        "  go:pos({600, 200})\n"
        "  go:add_component('CColoredSprite', {entry = white, w = 40, h = 20, color = {1, 0.5, 0.25, 1}})\n"
        "  local turned = world:create_go()\n"
        "  turned:pos({800, 200})\n"
        "  turned:add_component('CColoredSprite', {entry = white, w = 40, h = 20, angle_offset = math.pi / 2,\n"
        "                                          color = {0, 0.5, 1, 1}})\n"
        "end\n");
    frame();
    const Rgb tint = {255, 128, 64};
    EXPECT_PIXEL(600, 200, tint);
    EXPECT_PIXEL(583, 200, tint);
    EXPECT_PIXEL(617, 200, tint);
    EXPECT_PIXEL(600, 207, tint);
    EXPECT_PIXEL(576, 200, kBackground);  // 40 wide, not the picture's 8
    EXPECT_PIXEL(600, 214, kBackground);  // 20 high
    const Rgb cyan = {0, 128, 255};
    EXPECT_PIXEL(800, 217, cyan);  // turned: 20 wide, 40 high
    EXPECT_PIXEL(815, 200, kBackground);
}

// A second camera on its own game object, looking at the same world through
// its own viewport (the right half of the lower half, 320 x 360 from x = 640)
// and its own matrix (the world's left half shrunk into it). Cameras draw
// newest first, so the stage camera, drawn last, puts back its own whole-
// window viewport and matrix.
TEST_F(Pictures, ASecondCameraDrawsTheWorldThroughItsOwnViewportAndMatrix) {
    write_png("red", 40, 40, kRed);
    start(
        "function game_init()\n"
        "  local red = game:atlas_entry('resources/red', 'red')\n"
        "  for _, x in ipairs({200, 1000}) do\n"
        "    local go = world:create_go()\n"
        "    go:pos({x, 200})\n"
        "    go:add_component('CStaticSprite', {entry = red})\n"
        "  end\n"
        "  local holder = world:create_go()\n"
        "  local second = holder:add_component('Camera')\n"
        "  second:viewport({640, 0, 320, 360})\n"
        "  local m = game:create_object('Matrix44')\n"
        "  m:orthographic_proj(0, 640, 0, 720, -1, 1)\n"
        "  second:world2camera(m)\n"
        "end\n");
    frame();
    // The stage camera: both sprites where they are.
    EXPECT_PIXEL(200, 200, kRed);
    EXPECT_PIXEL(1000, 200, kRed);
    // The second camera: (200, 200) at half size from (640, 0): 20 x 20 around (740, 100).
    EXPECT_PIXEL(740, 100, kRed);
    EXPECT_PIXEL(747, 107, kRed);
    EXPECT_PIXEL(753, 100, kBackground);
    EXPECT_PIXEL(740, 113, kBackground);
    // (1000, 200) would land at (1140, 100), outside the second viewport.
    EXPECT_PIXEL(1140, 100, kBackground);
}

}  // namespace

namespace {

// Loose pictures: game:image makes a one-entry atlas of a file, and
// game:atlas_from_files packs several into one. Sprites from an atlas file,
// a loose picture and a packed one share one layer and each shows its own
// picture (a layer's list switches texture where its sprites do); both are
// cached like atlases, and a missing or damaged file is a script error
// naming it.
TEST_F(Pictures, LoosePicturesAndPackedOnesDrawBesideAtlasesOnOneLayer) {
    write_png("red", 20, 20, kRed);
    write_png("green", 20, 20, kGreen);
    write_png("blue", 20, 10, kBlue);
    std::ofstream(dir / "resources" / "broken.png") << "\x89PNG not really";
    start(
        "function game_init()\n"
        "  local function at(entry, x)\n"
        "    local go = world:create_go()\n"
        "    go:gravity_scale(0)\n"
        "    go:pos({x, 300})\n"
        "    go:add_component('CStaticSprite', {entry = entry, layer = 4})\n"
        "  end\n"
        "  local packed = game:atlas_from_files{'resources/green.png', 'resources/blue.png'}\n"
        "  at(game:atlas_entry('resources/red', 'red'), 100)\n"
        "  at(game:atlas_entry(game:image('resources/green.png'), 'green'), 200)\n"
        "  at(game:atlas_entry(packed, 'blue'), 300)\n"
        "  at(game:atlas_entry(packed, 'green'), 400)\n"
        "  at(game:atlas_entry('resources/red', 'red'), 500)\n"
        "  packed_again = game:atlas_from_files{'resources/green.png', 'resources/blue.png'} == packed\n"
        "  image_again = game:image('resources/green.png') == game:image('resources/green.png')\n"
        "end\n");
    frame();
    frame();
    EXPECT_PIXEL(100, 300, kRed);
    EXPECT_PIXEL(200, 300, kGreen);
    EXPECT_PIXEL(300, 300, kBlue);
    EXPECT_PIXEL(300, 307, kBackground);  // blue is 10 high
    EXPECT_PIXEL(400, 300, kGreen);
    EXPECT_PIXEL(500, 300, kRed);
    EXPECT_EQ(global("packed_again"), "true");
    EXPECT_EQ(global("image_again"), "true");
    ok("local e = game:atlas_entry(game:atlas_from_files{'resources/blue.png'}, 'blue')\n"
       "assert(e.w == 20 and e.h == 10)");
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"game:image('resources/nothing.png')", "failed to load resources/nothing.png"},
        {"game:image('resources/broken.png')", "failed to load resources/broken.png"},
        {"game:atlas_from_files{'resources/red.png', 'resources/broken.png'}",
         "failed to load resources/broken.png"},
        {"game:atlas_from_files{'resources/red.png', 7}", "entry 2"},
        {"game:atlas_from_files{}", "at least one picture path expected"},
        {"game:atlas_from_files('resources/red.png')", "table of picture paths expected"},
    };
    for (const Case& c : cases) {
        const std::string got = run(c.call);
        EXPECT_NE(got.find(c.error), std::string::npos) << c.call << ": " << got;
    }
}

}  // namespace
