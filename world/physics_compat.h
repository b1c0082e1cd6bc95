// The one place that knows which release of the physics library the engine
// is built against. Game scripts were written for the older 2.2 series;
// the system library is 2.4, which changed a few things the engine relies
// on. Everything else in world/ calls Box2D through these helpers wherever
// the two differ:
//
//   - a dynamic body without fixtures has mass 1 (2.4 gives it mass 0, so it
//     would ignore gravity and impulses); every change that recomputes mass
//     data goes through reset_mass(),
//   - writing the fixed-rotation flag keeps the angular velocity (2.4 zeroes
//     it) and always recomputes the mass data,
//   - the "active" flag of a body is 2.4's "enabled",
//   - user data is a struct holding a pointer-sized integer,
//   - forces and impulses take an explicit wake flag (the engine always wakes).
//
// The library is built with its assertions on, so input that would trip
// one is refused here, before it reaches the library: body types outside
// 0..2, and polygons that the library cannot turn into a convex hull.
#pragma once

#include <box2d/box2d.h>

namespace b2compat {

// Body user data: the engine object that owns the body (a GO).
inline void set_user_data(b2BodyDef* def, void* owner) {
    def->userData.pointer = reinterpret_cast<uintptr_t>(owner);
}
inline void* user_data(const b2Body* body) {
    return reinterpret_cast<void*>(const_cast<b2Body*>(body)->GetUserData().pointer);
}

// Fixture user data: the engine object that made the fixture (a component).
inline void set_user_data(b2FixtureDef* def, void* owner) {
    def->userData.pointer = reinterpret_cast<uintptr_t>(owner);
}
inline void* user_data(const b2Fixture* fixture) {
    return reinterpret_cast<void*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// Joint user data: the engine object that stands for the joint, or none.
inline void set_user_data(b2JointDef* def, void* owner) {
    def->userData.pointer = reinterpret_cast<uintptr_t>(owner);
}
template <class T>
T* joint_owner(b2Joint* joint) {
    return reinterpret_cast<T*>(joint->GetUserData().pointer);
}
inline void set_joint_owner(b2Joint* joint, void* owner) {
    joint->GetUserData().pointer = reinterpret_cast<uintptr_t>(owner);
}

// A two-sided segment (2.2's b2EdgeShape::Set).
inline void set_edge(b2EdgeShape* shape, const b2Vec2& a, const b2Vec2& b) { shape->SetTwoSided(a, b); }

// Shape checks, in metres. Every coordinate and length must be finite and
// within max_extent of the origin (beyond it areas and inertias overflow a
// float); a circle needs a positive radius, an edge a length of at least
// the linear slop, a box (half extents) positive half extents whose
// corners make an acceptable polygon.
constexpr float max_extent = 1.0e6f;
bool coordinate_acceptable(float v);
bool circle_acceptable(const b2Vec2& center, float radius);
bool edge_acceptable(const b2Vec2& a, const b2Vec2& b);
bool box_acceptable(float hx, float hy, const b2Vec2& center);

// Recompute the mass data from the fixtures; a dynamic body left without
// mass gets mass 1 at its origin, with no rotational inertia.
void reset_mass(b2Body* body);

// 0 static, 1 kinematic, 2 dynamic.
inline bool valid_body_type(int type) { return type >= 0 && type <= 2; }
// Changes the type; an invalid type is ignored.
void set_type(b2Body* body, int type);

void set_fixed_rotation(b2Body* body, bool flag);

inline bool active(const b2Body* body) { return body->IsEnabled(); }
inline void set_active(b2Body* body, bool flag) { body->SetEnabled(flag); }

// Forces and impulses at the centre of mass; they wake the body and do
// nothing on bodies that are not dynamic.
inline void apply_linear_impulse(b2Body* body, const b2Vec2& impulse) {
    body->ApplyLinearImpulseToCenter(impulse, true);
}
inline void apply_angular_impulse(b2Body* body, float impulse) { body->ApplyAngularImpulse(impulse, true); }
inline void apply_force(b2Body* body, const b2Vec2& force) { body->ApplyForceToCenter(force, true); }
inline void apply_torque(b2Body* body, float torque) { body->ApplyTorque(torque, true); }

// True when b2PolygonShape::Set accepts these points without tripping an
// assertion: 3 to b2_maxPolygonVertices finite points that, once points
// closer than half the linear slop are merged, still span a convex hull of
// at least 3 vertices with edges longer than epsilon and an area above it.
bool polygon_acceptable(const b2Vec2* points, int count);

}  // namespace b2compat
