// Meshes and walls from scripts, and what CMesh draws: coloured triangles,
// lines, textured triangles (and the untextured fallback), a transform, and
// a light's lit area among walls, read back pixel by pixel.
//
// Pixel checks allow the fixture's 2 levels per channel (Mesa's rounding of
// interpolated colours); points sit a few pixels away from every edge.
#include "support/gl_game_test.h"
#include "effects/light.h"
#include "effects/mesh.h"

namespace {

// Colours for EXPECT_PIXEL; a light whose minimum and maximum colours are both yellow draws
// kYellow at every distance.
const Rgb kRed = {255, 0, 0};
const Rgb kGreen = {0, 255, 0};
const Rgb kBlue = {0, 0, 255};
const Rgb kYellow = {255, 255, 0};

class MeshTest : public GLGameTest {};
using MeshScripts = MeshTest;
using MeshPictures = MeshTest;

// run returns an empty string on success and the script error text otherwise.
TEST_F(MeshScripts, MeshesAndWallsReadBackAndRefuseIndicesOutsideThem) {
    start("function game_init() end\n");
    // Indices from scripts count from zero, so point 1 is {3, 4}; only that point has a texture
    // coordinate, which is why tcoord 0 reads {0.25, 0.75}.
    ok("m = game:create_object('Mesh')\n"
       "m:add_point({1, 2}, {1, 0, 0, 1})\n"
       "m:add_point_and_tcoord({3, 4}, {0, 1, 0, 0.5}, {0.25, 0.75})\n"
       "w = game:create_object('Walls')\n"
       "w:add_wall({0, 0}, {10, 0})\n"
       "w:add_wall({10, 0}, {10, 10})\n");
    // A fractional index is cut toward zero, so 1.9 reads wall 1; the wall comes back as a new
    // table, and clear empties the points but keeps the texture coordinates.
    EXPECT_EQ(run("local p, c, t = m:get_point(1), m:get_color(1), m:get_tcoord(0)\n"
                  "assert(p[1] == 3 and p[2] == 4 and c[2] == 1 and c[4] == 0.5 and t[2] == 0.75)\n"
                  "assert(m:type() == 1 and m:nverts() == 2)\n"
                  "local a = w:get_wall(1.9)\n"
                  "assert(a[1][1] == 10 and a[2][2] == 10, 'wall 1.9 reads wall 1')\n"
                  "a[1][1] = 99\n"
                  "assert(w:get_wall(1)[1][1] == 10, 'a new table each call')\n"
                  "m:clear()\n"
                  "assert(m:nverts() == 0 and m:get_tcoord(0)[1] == 0.25, 'clear keeps tcoords')\n"
                  "assert(w:nwalls() == 2)"),
              "");
    // Each expected error only has to appear inside the message; -0.5 - 1 is -1.5, which is
    // reported as -1, and for 1e300 only "out of range" is checked.
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"m:get_point(0)", "point index 0 out of range (there are none)"},
        {"m:get_color(-1)", "colour index -1 out of range"},
        {"m:get_tcoord(1)", "texture coordinate index 1 out of range (0 to 0)"},
        {"w:get_wall(2)", "wall index 2 out of range (0 to 1)"},
        {"w:get_wall(-0.5 - 1)", "wall index -1 out of range"},
        {"w:get_wall(1e300)", "out of range"},
    };
    for (const auto& c : cases) {
        const std::string error = run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
    }
    EXPECT_EQ(run("w:clear(); assert(w:nwalls() == 0)"), "");
}

TEST_F(MeshScripts, TheDrawRecordTurnsPointsByTheTransformAndMovesThemByThePosition) {
    start("function game_init() end\n");
    // Traced: the point {10, 0} plus the position {100, 50} gives {110, 50}; a quarter turn first
    // makes it {0, 10}, so {100, 60}, with the matrix's translation entry set to 500 left out.
    Mesh mesh;
    mesh.add_point(Vector_{10, 0}, Color{1, 0, 0, 1});
    Matrix44 turn;
    turn.identity();
    turn.rotation(1.5707963f);
    turn.m[12] = 500;  // a translation in the matrix has no effect
    // Draw records are made between begin_frame and end_frame.
    r->begin_frame();
    MeshDrawRecord* plain = mesh_draw_record(&mesh, Vector_{100, 50}, nullptr);
    MeshDrawRecord* turned = mesh_draw_record(&mesh, Vector_{100, 50}, &turn);
    EXPECT_FLOAT_EQ(plain->points[0].x, 110);
    EXPECT_FLOAT_EQ(plain->points[0].y, 50);
    EXPECT_NEAR(turned->points[0].x, 100, 1e-4);
    EXPECT_NEAR(turned->points[0].y, 60, 1e-4);
    // The mesh has no texture coordinates, so the record has none either.
    EXPECT_EQ(turned->tcoords, nullptr);
    r->end_frame();
}

// Each mesh sits on its own game object at the given position, so the points in every mesh are
// relative to that position.
TEST_F(MeshPictures, TrianglesLinesAndTexturesDrawWhereTheyBelong) {
    write_png("blue", 4, 4, kBlue);
    start(
        "function game_init()\n"
        "  local function mesh_on(x, y, m)\n"
        "    local go = world:create_go()\n"
        "    go:pos({x, y})\n"
        "    return go:add_component('CMesh', {mesh = m})\n"
        "  end\n"
        "  local red, green, white = {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 1, 1}\n"
        "  local tri = game:create_object('Mesh')\n"
        "  tri:add_point({0, 0}, red) tri:add_point({200, 0}, red) tri:add_point({0, 200}, red)\n"
        "  mesh_on(100, 100, tri)\n"
        "  local line = game:create_object('Mesh')\n"
        "  line:type(0)\n"
        "  line:add_point({0, 0.5}, green) line:add_point({200, 0.5}, green)\n"
        "  mesh_on(400, 100, line)\n"
        "  local loop = game:create_object('Mesh')\n"
        "  loop:type(7)\n"
        "  for _, p in ipairs({{0.5, 0.5}, {100.5, 0.5}, {100.5, 100.5}}) do loop:add_point(p, green) end\n"
        "  mesh_on(700, 100, loop)\n"
        "  local tex = game:create_object('Mesh')\n"
        "  tex:entry(game:atlas_entry('resources/blue', 'blue'))\n"
        "  for _, p in ipairs({{0, 0}, {100, 0}, {100, 100}, {100, 100}, {0, 100}, {0, 0}}) do\n"
        "    tex:add_point_and_tcoord(p, white, {p[1] / 100, p[2] / 100})\n"
        "  end\n"
        "  mesh_on(100, 400, tex)\n"
        "  local short = game:create_object('Mesh')\n"  // more points than tcoords: untextured
        "  short:entry(game:atlas_entry('resources/blue', 'blue'))\n"
        "  short:add_point_and_tcoord({0, 0}, red, {0, 0})\n"
        "  short:add_point({100, 0}, red) short:add_point({0, 100}, red)\n"
        "  mesh_on(400, 400, short)\n"
        "  local bare = game:create_object('Mesh')\n"  // tcoords but no entry: untextured
        "  for _, p in ipairs({{0, 0}, {100, 0}, {0, 100}}) do bare:add_point_and_tcoord(p, green, {0, 0}) end\n"
        "  mesh_on(700, 400, bare)\n"
        "  mesh_on(1000, 400, nil)\n"
        "  mesh_on(1000, 100, game:create_object('Mesh'))\n"
        "end\n");
    // Triangle legs are 200 long, so (30, 30) from its corner is inside and (190, 190) lies beyond
    // x + y = 200; the line is drawn at row 100.5; the loop's corner at (80, 30) is inside the
    // triangle it outlines but stays background, so type 7 draws only the outline; the meshes at x
    // 1000 (none, then an empty one) only have to draw without error.
    frame();
    EXPECT_PIXEL(130, 130, kRed);
    EXPECT_PIXEL(290, 290, kBackground);  // beyond the hypotenuse
    EXPECT_PIXEL(500, 100, kGreen);
    EXPECT_PIXEL(500, 104, kBackground);
    EXPECT_PIXEL(750, 100, kGreen);  // the loop's first side
    EXPECT_PIXEL(750, 150, kGreen);  // its closing diagonal
    EXPECT_PIXEL(780, 130, kBackground);
    EXPECT_PIXEL(150, 450, kBlue);
    EXPECT_PIXEL(420, 420, kRed);
    EXPECT_PIXEL(720, 420, kGreen);
}

// The room spans 700 to 1100 across and 300 to 700 down, with the light at (900, 500) between an
// upright wall at x 1000 and a low wall at y 400.
TEST_F(MeshPictures, ALightIsBlockedByTheWallsItIsGiven) {
    start(
        "function game_init()\n"
        "  walls = game:create_object('Walls')\n"
        "  local function box(x0, y0, x1, y1)\n"
        "    walls:add_wall({x0, y1}, {x1, y1}) walls:add_wall({x0, y0}, {x1, y0})\n"
        "    walls:add_wall({x0, y0}, {x0, y1}) walls:add_wall({x1, y0}, {x1, y1})\n"
        "  end\n"
        "  box(700, 300, 1100, 700)\n"
        "  walls:add_wall({1000, 450}, {1000, 550})\n"
        "  walls:add_wall({850, 400}, {950, 400})\n"
        "  local light = game:create_object('LightCaster')\n"
        "  light:min_color({1, 1, 0, 1}) light:max_color({1, 1, 0, 1})\n"
        "  lit = game:create_object('Mesh')\n"
        "  light:compute_light_mesh(lit, walls, {900, 500})\n"
        "  world:create_go():add_component('CMesh', {mesh = lit, layer = 3})\n"
        "end\n");
    frame();
    EXPECT_PIXEL(950, 500, kYellow);
    EXPECT_PIXEL(900, 450, kYellow);
    EXPECT_PIXEL(760, 650, kYellow);
    // The line from the light through (1080, 500) crosses x 1000 at y 500, inside the upright
    // wall's 450 to 550.
    EXPECT_PIXEL(1080, 500, kBackground);  // behind the upright wall
    EXPECT_PIXEL(900, 330, kBackground);   // behind the low wall
    EXPECT_PIXEL(650, 500, kBackground);   // outside the room
}

}  // namespace
