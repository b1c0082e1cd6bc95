// World::raycast: a ray through the physics world, answered as hit tables
// {handle, point, normal * 64, fraction} in pixels.
#include <cmath>

#include "core/script_error.h"
#include "script/entry.h"
#include "world/gameobject.h"
#include "world/physics_compat.h"
#include "world/world.h"

namespace {

// Casts a ray between two pixel points through the world's physics and answers with hit tables in
// pixels. World::raycast converts the endpoints to metres, checks their range and that no step is
// running, then hands a RayCallbackListener to the library. In mode 0 the listener keeps the
// closest report and raycast pushes one hit or nil. In any other mode each report is appended to
// an array that raycast pushed beforehand. push_hit builds each hit as {game object, point,
// normal, fraction}, scaling the point and the unit normal by the same pixel factor.
void push_hit(lua_State* L, b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) {
    lua_createtable(L, 4, 0);
    LuaValue<GO*>::push(L, static_cast<GO*>(b2compat::user_data(f->GetBody())));
    lua_rawseti(L, -2, 1);
    Vector_ p{point.x * PIXELS_PER_METRE, point.y * PIXELS_PER_METRE};
    LCpush_vector(L, &p);
    lua_rawseti(L, -2, 2);
    Vector_ n{normal.x * PIXELS_PER_METRE, normal.y * PIXELS_PER_METRE};
    LCpush_vector(L, &n);
    lua_rawseti(L, -2, 3);
    lua_pushnumber(L, fraction);
    lua_rawseti(L, -2, 4);
}

// Used inside one raycast call. Mode 0 keeps the closest report; other
// modes append every report to the array on top of the stack.
class RayCallbackListener : public b2RayCastCallback {
public:
    lua_State* state;
    int mode;
    int count = 1;  // next array index
    b2Fixture* hit_fixture = nullptr;
    b2Vec2 hit_point{0, 0};
    b2Vec2 hit_normal{0, 0};
    float hit_fraction = -1;

    RayCallbackListener(lua_State* L, int m) : state(L), mode(m) {}

    // The return value tells the library how far the ray may still reach: returning fraction clips
    // the ray at this hit, while returning 1 keeps its full length. Mode 1 therefore collects
    // every hit along the ray; the other non-zero modes collect only hits closer than the last one
    // reported.
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal,
                        float fraction) override {
        if (mode == 0) {
            // The comparison is still needed because the library reports fixtures in no set order.
            if (!hit_fixture || fraction < hit_fraction) {
                hit_fixture = fixture;
                hit_point = point;
                hit_normal = normal;
                hit_fraction = fraction;
            }
            return fraction;
        }
        push_hit(state, fixture, point, normal, fraction);
        // This appends to the array raycast pushed before starting the cast.
        lua_rawseti(state, -2, count++);
        return mode == 1 ? 1.0f : fraction;
    }
};

}  // namespace

int World::raycast(lua_State* L, int self) {
    Vector_ from{0, 0}, to{0, 0};
    LCcheck(L, &from, self + 1);
    LCcheck(L, &to, self + 2);
    int mode = 0;
    // The mode is optional and defaults to 0 when absent or nil.
    if (!lua_isnoneornil(L, self + 3)) LCcheck(L, &mode, self + 3);
    b2Vec2 a(from.x * METRES_PER_PIXEL, from.y * METRES_PER_PIXEL);
    b2Vec2 b(to.x * METRES_PER_PIXEL, to.y * METRES_PER_PIXEL);
    if (!b2compat::coordinate_acceptable(a.x) || !b2compat::coordinate_acceptable(a.y) ||
        !b2compat::coordinate_acceptable(b.x) || !b2compat::coordinate_acceptable(b.y))
        script_error("raycast needs finite points within %g pixels of the origin",
                     static_cast<double>(b2compat::max_extent * PIXELS_PER_METRE));
    if (physics.IsLocked()) script_error("raycast cannot run during a physics step");

    RayCallbackListener listener(L, mode);
    // The array is pushed before the zero-length test, so a zero-length ray in array mode returns
    // an empty table.
    if (mode != 0) lua_newtable(L);
    // A ray of no length crosses nothing (and the library refuses one).
    if (a == b) {
        if (mode == 0) lua_pushnil(L);
        return 1;
    }
    physics.RayCast(&listener, a, b);
    if (mode != 0) return 1;
    // A closest hit at fraction 0 is answered with nil, as is no hit at all.
    if (listener.hit_fixture && listener.hit_fraction > 0)
        push_hit(L, listener.hit_fixture, listener.hit_point, listener.hit_normal, listener.hit_fraction);
    else
        lua_pushnil(L);
    return 1;
}
