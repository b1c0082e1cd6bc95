// Vectors, rectangles and Matrix44. Out-pointer functions are called with
// `out` aliasing an input, the way engine code often calls them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>

#include "core/color.h"
#include "core/matrix.h"
#include "core/rect.h"
#include "core/vector.h"

namespace {

const float kPi = 3.14159265358979f;

// Colours go to GL as four packed floats in rgba order.
static_assert(sizeof(Color) == 4 * sizeof(float), "Color must be four packed floats");
static_assert(offsetof(Color, a) == 3 * sizeof(float), "Color is r, g, b, a");
// Brace initialisers such as {1, 2, 5, 10} below rely on this field order: minx, miny, maxx, maxy.
static_assert(offsetof(Rect_, maxy) == 3 * sizeof(float), "Rect_ is minx, miny, maxx, maxy");

// Each case wraps one out-pointer call in a lambda that takes a and b by value, so the lambda can
// pass its own copy as both input and output.
struct VecCase {
    const char* what;
    Vector_ (*f)(Vector_ a, Vector_ b);
    Vector_ a, b, expect;
};

struct ScalarCase {
    const char* what;
    float (*f)(Vector_ a, Vector_ b);
    Vector_ a, b;
    float expect;
};

}  // namespace

TEST(Vector, OutPointerFunctions) {
    const VecCase cases[] = {
        {"zero",
         [](Vector_ a, Vector_) {
             vector_zero(&a);
             return a;
         },
         {5, -7},
         {},
         {0, 0}},
        {"add, out = a",
         [](Vector_ a, Vector_ b) {
             vector_add(&a, &a, &b);
             return a;
         },
         {1, 2},
         {3, -5},
         {4, -3}},
        {"sub, out = b",
         [](Vector_ a, Vector_ b) {
             // (1, 2) - (3, -5) = (-2, 7), written over b while b is still an input.
             vector_sub(&b, &a, &b);
             return b;
         },
         {1, 2},
         {3, -5},
         {-2, 7}},
        {"scale",
         [](Vector_ a, Vector_) {
             vector_scale(&a, &a, 3);
             return a;
         },
         {1, -2},
         {},
         {3, -6}},
        {"norm",
         [](Vector_ a, Vector_) {
             // (3, 4) has length 5, giving (0.6, 0.8).
             vector_norm(&a, &a);
             return a;
         },
         {3, 4},
         {},
         {0.6f, 0.8f}},
        {"for_angle pi/2",
         [](Vector_ a, Vector_) {
             vector_for_angle(&a, kPi / 2);
             return a;
         },
         {9, 9},
         {},
         {0, 1}},
        {"clamp longer than max",
         [](Vector_ a, Vector_) {
             // Length 5 is over the limit 2.5, so the vector is scaled by half to (1.5, 2). At
             // exactly the limit it is left alone.
             vector_clamp(&a, &a, 2.5f);
             return a;
         },
         {3, 4},
         {},
         {1.5f, 2}},
        {"clamp equal to max",
         [](Vector_ a, Vector_) {
             vector_clamp(&a, &a, 5);
             return a;
         },
         {3, 4},
         {},
         {3, 4}},
        {"clamp to zero",
         [](Vector_ a, Vector_) {
             vector_clamp(&a, &a, 0);
             return a;
         },
         {3, 4},
         {},
         {0, 0}},
        {"integrate, out = v",
         [](Vector_ p, Vector_ v) {
             // Position plus velocity times the step, written into the velocity: (1, 1) + 0.5 *
             // (2, -4) = (2, -1).
             vector_integrate(&v, &p, &v, 0.5f);
             return v;
         },
         {1, 1},
         {2, -4},
         {2, -1}},
        {"project2 unit axis",
         [](Vector_ a, Vector_ axis) {
             vector_project2(&a, &a, &axis);
             return a;
         },
         {3, 4},
         {1, 0},
         {3, 0}},
        {"project2 axis not normalised",
         [](Vector_ a, Vector_ axis) {
             // Not divided by the axis length squared: (3, 4) . (2, 0) = 6, and 6 times (2, 0)
             // gives (12, 0). Callers that need a true projection must pass a unit axis.
             vector_project2(&a, &a, &axis);
             return a;
         },
         {3, 4},
         {2, 0},
         {12, 0}},
    };
    for (const VecCase& c : cases) {
        Vector_ got = c.f(c.a, c.b);
        EXPECT_NEAR(got.x, c.expect.x, 1e-6f) << c.what;
        EXPECT_NEAR(got.y, c.expect.y, 1e-6f) << c.what;
    }
}

// scalarproject divides the dot product by the axis length: 8 / 2 = 4, and -15 / 5 = -3 for the
// opposite axis. The angle of -x comes back as +pi, not -pi.
TEST(Vector, ScalarFunctions) {
    const ScalarCase cases[] = {
        {"dot", [](Vector_ a, Vector_ b) { return vector_dot(&a, &b); }, {1, 2}, {3, -5}, -7},
        {"mag", [](Vector_ a, Vector_) { return vector_mag(&a); }, {-3, 4}, {}, 5},
        {"dist", [](Vector_ a, Vector_ b) { return vector_dist(&a, &b); }, {1, 1}, {4, 5}, 5},
        {"dist2", [](Vector_ a, Vector_ b) { return vector_dist2(&a, &b); }, {1, 1}, {4, 5}, 25},
        {"angle +x", [](Vector_ a, Vector_) { return vector_angle(&a); }, {2, 0}, {}, 0},
        {"angle -x is +pi", [](Vector_ a, Vector_) { return vector_angle(&a); }, {-2, 0}, {}, kPi},
        {"angle -y", [](Vector_ a, Vector_) { return vector_angle(&a); }, {0, -1}, {}, -kPi / 2},
        {"project2 returns a.axis",
         [](Vector_ a, Vector_ axis) {
             Vector_ o;
             // The return value is the plain dot product a . axis, which is 6 here, whatever out
             // receives.
             return vector_project2(&o, &a, &axis);
         },
         {3, 4},
         {2, 0},
         6},
        {"scalarproject",
         [](Vector_ a, Vector_ axis) { return vector_scalarproject(&a, &axis); },
         {3, 4},
         {0, 2},
         4},
        {"scalarproject opposite axis",
         [](Vector_ a, Vector_ axis) { return vector_scalarproject(&a, &axis); },
         {3, 4},
         {-5, 0},
         -3},
    };
    for (const ScalarCase& c : cases) EXPECT_NEAR(c.f(c.a, c.b), c.expect, 1e-6f) << c.what;
}

// Normalising a zero vector gives non-finite components rather than a fallback value, so callers
// must rule out zero length themselves.
TEST(Vector, NormOfZeroIsNotFinite) {
    Vector_ v{0, 0};
    vector_norm(&v, &v);
    EXPECT_FALSE(std::isfinite(v.x));
    EXPECT_FALSE(std::isfinite(v.y));
}

TEST(Vector, DirectionScaledThreshold) {
    const Vector_ origin{0, 0};
    const float just_above = nextafterf(0.01f, 1.0f);
    struct Case {
        const char* what;
        Vector_ a;
        bool ok;
        Vector_ expect;  // out when ok; otherwise out must keep its sentinel
    };
    const Case cases[] = {
        {"3-4-5 scaled to 10", {3, 4}, true, {6, 8}},
        {"0.005 is too short", {0.005f, 0}, false, {}},
        // 0.01f is just below the double 0.01 and fails; the next float passes.
        {"0.01f is too short", {0, 0.01f}, false, {}},
        {"next float above 0.01 passes", {0, just_above}, true, {0, 10}},
    };
    for (const Case& c : cases) {
        // The -99 sentinel shows whether a failing call wrote to out; only successful calls may
        // change it.
        Vector_ out{-99, -99};
        EXPECT_EQ(vector_direction_scaled(&out, &c.a, &origin, 10), c.ok) << c.what;
        Vector_ expect = c.ok ? c.expect : Vector_{-99, -99};
        // The tolerance is looser because results are scaled to 10.
        EXPECT_NEAR(out.x, expect.x, 1e-4f) << c.what;
        EXPECT_NEAR(out.y, expect.y, 1e-4f) << c.what;
    }
    // Direction is a - b, so swapping the points flips it; out may alias a.
    Vector_ a{0, 0}, b{0, 2};
    // a - b = (0, -2), scaled to length 3, gives (0, -3), written over a.
    EXPECT_TRUE(vector_direction_scaled(&a, &a, &b, 3));
    EXPECT_FLOAT_EQ(a.x, 0);
    EXPECT_FLOAT_EQ(a.y, -3);
}

TEST(Rect, Measures) {
    // Width 5 - 1 = 4, height 10 - 2 = 8, and centre (3, 6).
    Rect_ r{1, 2, 5, 10};
    EXPECT_FLOAT_EQ(rect_width(&r), 4);
    EXPECT_FLOAT_EQ(rect_height(&r), 8);
    Vector_ c;
    rect_center(&c, &r);
    EXPECT_FLOAT_EQ(c.x, 3);
    EXPECT_FLOAT_EQ(c.y, 6);
}

TEST(Rect, Transforms) {
    struct Case {
        const char* what;
        Rect_ (*f)(Rect_ r);
        Rect_ in, expect;
    };
    const Case cases[] = {
        {"offset, out = r",
         [](Rect_ r) {
             Vector_ v{2, -3};
             rect_offset(&r, &r, &v);
             return r;
         },
         {0, 0, 1, 1},
         {2, -3, 3, -2}},
        {"scaled about centre, out = r",
         [](Rect_ r) {
             // The centre (5, 10) is kept. Width 10 becomes 5, so x runs from 2.5 to 7.5; height
             // 20 becomes 40, so y runs from -10 to 30.
             rect_scaled(&r, &r, 0.5f, 2);
             return r;
         },
         {0, 0, 10, 20},
         {2.5f, -10, 7.5f, 30}},
        {"scaled by 1 is unchanged",
         [](Rect_ r) {
             rect_scaled(&r, &r, 1, 1);
             return r;
         },
         {-3, 4, 5, 6},
         {-3, 4, 5, 6}},
        {"centered",
         [](Rect_) {
             Rect_ o;
             Vector_ c{10, 20};
             // Centre (10, 20) with width 4 and height 6 gives x from 8 to 12 and y from 17 to 23.
             rect_centered(&o, &c, 4, 6);
             return o;
         },
         {},
         {8, 17, 12, 23}},
    };
    for (const Case& c : cases) {
        Rect_ got = c.f(c.in);
        EXPECT_FLOAT_EQ(got.minx, c.expect.minx) << c.what;
        EXPECT_FLOAT_EQ(got.miny, c.expect.miny) << c.what;
        EXPECT_FLOAT_EQ(got.maxx, c.expect.maxx) << c.what;
        EXPECT_FLOAT_EQ(got.maxy, c.expect.maxy) << c.what;
    }
}

TEST(Rect, Intersect) {
    struct Case {
        Rect_ a, b;
        bool expect;
    };
    const Rect_ unit{0, 0, 1, 1};
    // Edges count as overlap: the unit square and a square starting at its far corner intersect,
    // while any positive gap does not.
    const Case cases[] = {
        {unit, {1, 1, 2, 2}, true},                // touching corners count
        {unit, {1.01f, 0, 2, 1}, false},           // gap on the right
        {unit, {-2, 0, -0.5f, 1}, false},          // gap on the left
        {unit, {0, 1.5f, 1, 2}, false},            // above
        {unit, {0, -2, 1, -0.1f}, false},          // below
        {unit, {0.25f, 0.25f, 0.5f, 0.5f}, true},  // contained
        {unit, {-1, -1, 3, 3}, true},              // containing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rect_intersect(&c.a, &c.b), c.expect)
            << "(" << c.b.minx << "," << c.b.miny << "," << c.b.maxx << "," << c.b.maxy << ")";
        EXPECT_EQ(rect_intersect(&c.b, &c.a), c.expect) << "symmetric";
    }
}

// ---- Matrix44 --------------------------------------------------------------

namespace {

// Full 4x4 transform of the point (x, y, 0, 1); returns clip x and y.
Vector_ transform(const Matrix44& m, float x, float y) {
    // Matrix44 stores columns one after another, so entry (row, k) is m[4 * k + row]. The point
    // has z 0 and w 1.
    float in[4] = {x, y, 0, 1};
    float out[4];
    for (int row = 0; row < 4; ++row) {
        out[row] = 0;
        for (int k = 0; k < 4; ++k) out[row] += m.m[4 * k + row] * in[k];
    }
    // The perspective divide by w gives the clip coordinates.
    return {out[0] / out[3], out[1] / out[3]};
}

}  // namespace

TEST(Matrix44, IdentityAndRotation) {
    Matrix44 m;
    m.identity();
    // In column-major 4x4 storage the diagonal sits at indices 0, 5, 10 and 15, which are exactly
    // those with i % 5 == 0.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;

    m.rotation(kPi / 2);
    Vector_ v{1, 0}, out;
    m.vmult(&out, &v);
    EXPECT_NEAR(out.x, 0, 1e-6f);
    EXPECT_NEAR(out.y, 1, 1e-6f);
    // vmult ignores translation and may write over its input.
    m.m[12] = 100;
    m.vmult(&v, &v);
    EXPECT_NEAR(v.x, 0, 1e-6f);
    EXPECT_NEAR(v.y, 1, 1e-6f);
}

TEST(Matrix44, OrthographicMapsScreenCornersToClipCorners) {
    Matrix44 m;
    m.orthographic_proj(0, 1280, 0, 720, -1, 1);
    struct Case {
        float x, y, cx, cy;
    };
    // The centre (640, 360) lands on clip (0, 0) and the bottom-right (1280, 0) on (1, -1), so y
    // grows upwards in this projection.
    for (Case c : {Case{0, 0, -1, -1}, Case{1280, 720, 1, 1}, Case{640, 360, 0, 0}, Case{1280, 0, 1, -1}}) {
        Vector_ clip = transform(m, c.x, c.y);
        EXPECT_NEAR(clip.x, c.cx, 1e-6f) << c.x << "," << c.y;
        EXPECT_NEAR(clip.y, c.cy, 1e-6f) << c.x << "," << c.y;
    }
    EXPECT_FLOAT_EQ(m.m[10], -1);  // -2 / (far - near)
    // The z offset is -(far + near) / (far - near), which is zero because near and far are
    // symmetric about 0.
    EXPECT_FLOAT_EQ(m.m[14], 0);
}

TEST(Matrix44, ProductAppliesRightOperandFirst) {
    Matrix44 proj, rot;
    proj.orthographic_proj(0, 1280, 0, 720, -1, 1);
    rot.rotation(kPi / 2);
    Matrix44 both = proj * rot;
    // (proj x rot) p == proj (rot p): (100, 0) rotates to (0, 100) first.
    Vector_ direct = transform(both, 100, 0);
    // (0, 100) goes through the projection alone: x 0 maps to -1, and y to 100 * 2 / 720 - 1,
    // about -0.722. The product must agree.
    Vector_ staged = transform(proj, 0, 100);
    EXPECT_NEAR(direct.x, staged.x, 1e-5f);
    EXPECT_NEAR(direct.y, staged.y, 1e-5f);

    Matrix44 id;
    id.identity();
    // An identity on the right leaves the projection bit for bit unchanged.
    Matrix44 same = proj * id;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(same.m[i], proj.m[i]) << i;
}

TEST(Matrix44, MultiplyReturnsAThirdMatrixOwnedByNobody) {
    Matrix44 a, b;
    a.rotation(0.3f);
    b.orthographic_proj(-5, 5, -2, 2, -1, 1);
    // Copies are taken before the call, so the test can show that both operands are left
    // unchanged.
    Matrix44 a0(a), b0(b);
    Matrix44* r = a.multiply(&b);
    ASSERT_NE(r, &a);
    ASSERT_NE(r, &b);
    // The result starts with no references, so its receiver decides its lifetime; here the test
    // deletes it.
    EXPECT_EQ(r->refcount, 0);
    // a.multiply(&b) matches a * b, with a on the left.
    Matrix44 expect = a0 * b0;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(r->m[i], expect.m[i]) << i;
        EXPECT_EQ(a.m[i], a0.m[i]) << i;
        EXPECT_EQ(b.m[i], b0.m[i]) << i;
    }
    delete r;
    // A script's m:multiply(nil) arrives as a null operand: no product, no crash.
    EXPECT_EQ(a.multiply(nullptr), nullptr);
}

TEST(Matrix44, AssignmentCopiesOnlyTheFloats) {
    Matrix44 a, b;
    a.rotation(1.0f);
    b.identity();
    a.refcount = 5;
    b = a;
    // Only the 16 floats move across: b's refcount stays 1 instead of becoming a's 5, since a
    // count belongs to each object, not to its values.
    EXPECT_EQ(b.refcount, 1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(b.m[i], a.m[i]) << i;
}
