// Box2D 2.4 behind the 2.2 behaviour the engine's scripts rely on.
#include "world/physics_compat.h"

#include <cmath>

namespace b2compat {

// Keeps Box2D 2.4 behaving the way the engine's scripts expect from 2.2, and refuses shapes and
// arguments that would trip the library's assertions. Mass recomputation goes through reset_mass,
// which gives a dynamic body left with no mass a mass of 1. set_type and set_fixed_rotation both
// end with reset_mass, and set_fixed_rotation restores the angular velocity that 2.4 clears. The
// acceptance checks bound every coordinate by max_extent. polygon_acceptable repeats the polygon
// construction's welding, hull and area steps on a copy and answers false wherever the library
// would assert.
void reset_mass(b2Body* body) {
    body->ResetMassData();
    // This applies only to dynamic bodies; static and kinematic bodies keep the zero mass the
    // library gives them.
    if (body->GetType() == b2_dynamicBody && body->GetMass() <= 0.0f) {
        b2MassData data;
        data.mass = 1.0f;
        data.center.SetZero();
        data.I = 0.0f;
        body->SetMassData(&data);
    }
}

void set_type(b2Body* body, int type) {
    // An invalid type leaves the body untouched, and its mass is not recomputed.
    if (!valid_body_type(type)) return;
    body->SetType(static_cast<b2BodyType>(type));
    reset_mass(body);
}

void set_fixed_rotation(b2Body* body, bool flag) {
    // Read first, because changing the flag clears the angular velocity in 2.4.
    float w = body->GetAngularVelocity();
    body->SetFixedRotation(flag);
    reset_mass(body);
    // SetAngularVelocity ignores static bodies and wakes only for a non-zero
    // rate; a sleeping body has none, so nothing is woken that 2.2 left asleep.
    body->SetAngularVelocity(w);
}

namespace {
bool finite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

// isfinite comes first, so NaN and infinities are refused before the magnitude test.
bool coordinate_acceptable(float v) { return std::isfinite(v) && std::fabs(v) <= max_extent; }

bool circle_acceptable(const b2Vec2& center, float radius) {
    // A radius of 0 is refused as well as a negative one.
    return coordinate_acceptable(center.x) && coordinate_acceptable(center.y) &&
           coordinate_acceptable(radius) && radius > 0.0f;
}

bool edge_acceptable(const b2Vec2& a, const b2Vec2& b) {
    if (!coordinate_acceptable(a.x) || !coordinate_acceptable(a.y) || !coordinate_acceptable(b.x) ||
        !coordinate_acceptable(b.y))
        return false;
    // For example, endpoints closer together than the linear slop are refused.
    return b2Distance(a, b) >= b2_linearSlop;
}

bool box_acceptable(float hx, float hy, const b2Vec2& center) {
    if (!coordinate_acceptable(hx) || !coordinate_acceptable(hy) || !(hx > 0.0f) || !(hy > 0.0f) ||
        !coordinate_acceptable(center.x) || !coordinate_acceptable(center.y))
        return false;
    // The corners run counter-clockwise. Half extents so small that the corners weld together are
    // caught by the polygon check.
    const b2Vec2 corners[4] = {center + b2Vec2(-hx, -hy), center + b2Vec2(hx, -hy), center + b2Vec2(hx, hy),
                               center + b2Vec2(-hx, hy)};
    return polygon_acceptable(corners, 4);
}

// Follows b2PolygonShape::Set step by step (welding, gift-wrapping hull,
// edge lengths, centroid area) and answers false wherever it would assert.
bool polygon_acceptable(const b2Vec2* points, int count) {
    if (count < 3 || count > b2_maxPolygonVertices) return false;

    b2Vec2 ps[b2_maxPolygonVertices];
    int n = 0;
    // This is the squared weld distance, since points are compared by squared distance. Of points
    // closer than half the slop, the first one is kept.
    const float weld = (0.5f * b2_linearSlop) * (0.5f * b2_linearSlop);
    for (int i = 0; i < count; ++i) {
        if (!finite(points[i]) || !coordinate_acceptable(points[i].x) || !coordinate_acceptable(points[i].y))
            return false;
        bool unique = true;
        for (int j = 0; j < n && unique; ++j)
            if (b2DistanceSquared(points[i], ps[j]) < weld) unique = false;
        if (unique) ps[n++] = points[i];
    }
    // Fewer than three distinct points remain when, for example, all the given points lie within
    // the weld distance of one another.
    if (n < 3) return false;

    // The hull starts at the rightmost point; of several with equal x, the one with the lowest y
    // is taken.
    int i0 = 0;
    float x0 = ps[0].x;
    for (int i = 1; i < n; ++i) {
        float x = ps[i].x;
        if (x > x0 || (x == x0 && ps[i].y < ps[i0].y)) {
            i0 = i;
            x0 = x;
        }
    }
    int hull[b2_maxPolygonVertices];
    int m = 0;
    int ih = i0;
    for (;;) {
        // This bounds the walk, so a hull that does not close within the vertex limit is refused
        // instead of looping.
        if (m >= b2_maxPolygonVertices) return false;
        hull[m] = ih;
        int ie = 0;
        for (int j = 1; j < n; ++j) {
            if (ie == ih) {
                ie = j;
                continue;
            }
            b2Vec2 r = ps[ie] - ps[hull[m]];
            b2Vec2 v = ps[j] - ps[hull[m]];
            float c = b2Cross(r, v);
            // The candidate moves to any point right of the current edge; among collinear points
            // the farther one wins, so the walk leaves out middle points of a straight run.
            if (c < 0.0f) ie = j;
            if (c == 0.0f && v.LengthSquared() > r.LengthSquared()) ie = j;
        }
        ++m;
        ih = ie;
        if (ie == i0) break;
    }
    // Points that all lie on one line give a hull of two vertices, which is refused here.
    if (m < 3) return false;

    b2Vec2 vs[b2_maxPolygonVertices];
    for (int i = 0; i < m; ++i) vs[i] = ps[hull[i]];
    for (int i = 0; i < m; ++i) {
        b2Vec2 edge = vs[i + 1 < m ? i + 1 : 0] - vs[i];
        // The negated test also refuses NaN lengths.
        if (!(edge.LengthSquared() > b2_epsilon * b2_epsilon)) return false;
    }
    // Area as the centroid and mass computations sum it, from the first vertex.
    float area = 0.0f;
    for (int i = 0; i < m; ++i) {
        b2Vec2 e1 = vs[i] - vs[0];
        b2Vec2 e2 = (i + 1 < m ? vs[i + 1] : vs[0]) - vs[0];
        area += 0.5f * b2Cross(e1, e2);
    }
    // A hull that is too thin or too small has an area at or below epsilon and is refused.
    return area > b2_epsilon;
}

}  // namespace b2compat
