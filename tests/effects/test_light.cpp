// The light caster's geometry, read back from the mesh it builds: the lit
// area's size, cone and range limits, colours, and degenerate walls.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/light.h"
#include "support/game_test.h"

namespace {

void add_box(Walls& walls, float x0, float y0, float x1, float y1) {
    walls.add_wall(Vector_{x0, y1}, Vector_{x1, y1});
    walls.add_wall(Vector_{x0, y0}, Vector_{x1, y0});
    walls.add_wall(Vector_{x0, y0}, Vector_{x0, y1});
    walls.add_wall(Vector_{x1, y0}, Vector_{x1, y1});
}

// Sum of the mesh's triangle areas (each counted positive).
double lit_area(const Mesh& m) {
    double area = 0;
    for (size_t i = 0; i + 2 < m.points.size(); i += 3) {
        const Vector_ &a = m.points[i], &b = m.points[i + 1], &c = m.points[i + 2];
        area += std::fabs(double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}

class LightTest : public ::testing::Test {
protected:
    TestRenderer* renderer = install_inline_renderer();
    FrameScope frame;  // scratch memory comes from the frame arena
    LightCaster light;
    Mesh mesh;
    Walls walls;
};

TEST_F(LightTest, ARoomIsTiledExactlyWhateverTheStep) {
    add_box(walls, -100, -50, 100, 50);
    const Vector_ pos{10, 5};
    light.compute_light_mesh(&mesh, &walls, pos);
    EXPECT_EQ(mesh.nverts(), 4 * 3) << "one triangle per wall stretch";
    EXPECT_NEAR(lit_area(mesh), 200.0 * 100.0, 1.0);
    for (size_t i = 0; i < mesh.points.size(); i += 3) {
        EXPECT_EQ(mesh.points[i].x, pos.x);
        EXPECT_EQ(mesh.points[i].y, pos.y);
    }

    mesh.clear();
    light.max_angle_step = 0.1f;
    light.compute_light_mesh(&mesh, &walls, pos);
    EXPECT_GE(mesh.nverts(), 3 * int(std::ceil(6.2831853 / 0.1)));
    EXPECT_NEAR(lit_area(mesh), 200.0 * 100.0, 1.0);
}

TEST_F(LightTest, AWallInsideTheRoomCastsAShadow) {
    add_box(walls, -100, -100, 100, 100);
    walls.add_wall(Vector_{50, -20}, Vector_{50, 20});  // a post right of the light
    light.compute_light_mesh(&mesh, &walls, Vector_{0, 0});
    // The shadow: the part of the wedge behind the post, from x = 50 to 100.
    const double shadow = (40.0 + 80.0) / 2 * 50;
    EXPECT_NEAR(lit_area(mesh), 200.0 * 200.0 - shadow, 1.0);
}

TEST_F(LightTest, NothingToSeeGivesNothing) {
    light.angle = 7.0f;
    light.compute_light_mesh(&mesh, &walls, Vector_{0, 0});
    EXPECT_EQ(mesh.nverts(), 0);
    EXPECT_NEAR(light.angle, 7.0f - 6.2831853f, 1e-4);
    light.angle = -1e30f;  // a whole turn is below its precision: brought round all the same
    light.compute_light_mesh(&mesh, &walls, Vector_{0, 0});
    EXPECT_TRUE(light.angle > -3.1416f && light.angle <= 3.1416f) << light.angle;
    walls.add_wall(Vector_{10, -5}, Vector_{10, 5});  // one wall in open space
    light.compute_light_mesh(&mesh, &walls, Vector_{0, 0});
    EXPECT_EQ(mesh.nverts(), 0);
}

TEST_F(LightTest, TheConeClipsStretchesToItsEdges) {
    add_box(walls, -100, -100, 100, 100);
    light.halfwidth = 0.5f;
    light.compute_light_mesh(&mesh, &walls, Vector_{0, 0});
    ASSERT_GT(mesh.nverts(), 0);
    for (const Vector_& p : mesh.points) {
        if (p.x == 0 && p.y == 0) continue;
        EXPECT_LE(std::fabs(std::atan2(p.y, p.x)), 0.5 + 1e-4) << p.x << ", " << p.y;
    }
    EXPECT_NEAR(lit_area(mesh), 100.0 * 100.0 * std::tan(0.5), 1.0);
}

TEST_F(LightTest, RangeCutsPointsAndColoursFollowTheDistance) {
    add_box(walls, -10, -10, 10, 10);
    light.min_color = Color{1, 0.5f, 0, 1};
    light.max_color = Color{0, 0.5f, 1, 0};
    light.max_range = 12;
    light.max_angle_step = 0.05f;
    light.compute_light_mesh(&mesh, &walls, Vector_{0, 0});
    ASSERT_GT(mesh.nverts(), 0);
    bool cut = false, inside = false;
    for (size_t i = 0; i < mesh.points.size(); ++i) {
        const Vector_& p = mesh.points[i];
        const float d = std::hypot(p.x, p.y);
        EXPECT_LE(d, 12.0f + 1e-3f);
        const Color& c = mesh.colors[i];
        if (d > 11.999f) cut = true;
        if (d < 11.0f && d > 0) inside = true;
        // Points cut to the range carry max_color; others the blend at their distance.
        const float t = std::min(1.0f, d / 12.0f);
        EXPECT_NEAR(c.r, 1 - t, 1e-3) << i;
        EXPECT_NEAR(c.b, t, 1e-3) << i;
        EXPECT_NEAR(c.a, 1 - t, 1e-3) << i;
    }
    EXPECT_TRUE(cut);
    EXPECT_TRUE(inside);
}

TEST_F(LightTest, DegenerateInputNeverGivesNonFiniteVertices) {
    add_box(walls, -100, -100, 100, 100);
    walls.add_wall(Vector_{10, 0}, Vector_{50, 0});      // seen edge-on: rays run along it
    walls.add_wall(Vector_{-30, 30}, Vector_{-30, 30});  // a point
    walls.add_wall(Vector_{NAN, 0}, Vector_{20, 20});    // no direction: ignored
    light.max_angle_step = 0.3f;
    light.compute_light_mesh(&mesh, &walls, Vector_{0, 0});
    ASSERT_GT(mesh.nverts(), 0);
    for (const Vector_& p : mesh.points) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(LightTest, MissingArgumentsAndDefaults) {
    EXPECT_THROW(light.compute_light_mesh(nullptr, &walls, Vector_{0, 0}), ScriptError);
    EXPECT_THROW(light.compute_light_mesh(&mesh, nullptr, Vector_{0, 0}), ScriptError);
    LightCaster fresh;
    EXPECT_EQ(fresh.min_color.a, 1.0f);
    EXPECT_EQ(fresh.max_color.a, 0.0f);
    EXPECT_EQ(fresh.max_color.r, 1.0f);
}

}  // namespace
