// Steering behaviours: desired velocities and the forces that reach them.
#include "ai/steering.h"

#include <cmath>

#include "ai/pathfinder.h"

namespace {

Vector_ sub(Vector_ a, Vector_ b) { return {a.x - b.x, a.y - b.y}; }
Vector_ add(Vector_ a, Vector_ b) { return {a.x + b.x, a.y + b.y}; }
Vector_ scale(Vector_ a, float s) { return {a.x * s, a.y * s}; }
float length(Vector_ a) { return sqrtf(a.x * a.x + a.y * a.y); }

// A table field as a number; anything but a number reads as 0.
float number_field(lua_State* L, int table, const char* name) {
    lua_getfield(L, table, name);
    float v = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return v;
}

}  // namespace

void LuaValue<SteeringParams>::check(lua_State* L, SteeringParams* out, int index) {
    if (lua_type(L, index) != LUA_TTABLE) zs::type_error(L, index, "table of steering parameters (force_max, speed_max, old_angle)");
    int table = lua_absindex(L, index);
    lua_checkstack(L, 2);
    SteeringParams p;
    p.force_max = number_field(L, table, "force_max");
    p.speed_max = number_field(L, table, "speed_max");
    p.old_angle = number_field(L, table, "old_angle");
    *out = p;
}

void LuaValue<SteeringParams>::push(lua_State* L, const SteeringParams& value) {
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, value.force_max);
    lua_setfield(L, -2, "force_max");
    lua_pushnumber(L, value.speed_max);
    lua_setfield(L, -2, "speed_max");
    lua_pushnumber(L, value.old_angle);
    lua_setfield(L, -2, "old_angle");
}

void Steering::begin(SteeringParams p, float step) {
    params = p;
    dt = step;
    force = {0.0f, 0.0f};
    computed = 0;
}

void Steering::complete() {
    float len = length(force);
    if (len > params.force_max) force = scale(force, params.force_max / len);
}

void Steering::steer_toward(Vector_ to, Vector_ from, Vector_ velocity) {
    Vector_ desired{0.0f, 0.0f};
    // At the target there is no direction to steer in: want to stand still.
    vector_direction_scaled(&desired, &to, &from, params.speed_max);
    force = sub(desired, velocity);
    computed = 1;
}

void Steering::apply_desired_velocity(Vector_ desired, Vector_ velocity) {
    force = sub(desired, velocity);
    computed = 1;
}

void Steering::seek(Vector_ target, Vector_ position, Vector_ velocity) {
    steer_toward(target, position, velocity);
}

void Steering::flee(Vector_ threat, Vector_ position, Vector_ velocity) {
    // Away from the threat: the direction from the threat to the body.
    steer_toward(position, threat, velocity);
}

void Steering::arrival(Vector_ target, Vector_ position, Vector_ velocity,
                       float slowing_distance) {
    Vector_ offset = sub(target, position);
    float d = length(offset);
    if (d < 0.0001f) return;  // already there: the step keeps what it had
    // Full speed outside the slowing distance, slowing in proportion inside
    // it. A zero slowing distance ramps to infinity, so full speed throughout.
    float ramped = params.speed_max * d / slowing_distance;
    float speed = ramped <= params.speed_max ? ramped : params.speed_max;
    force = sub(scale(offset, speed / d), velocity);
    computed = 1;
}

bool Steering::predict(Vector_* out, Vector_ target_position, Vector_ target_velocity,
                       Vector_ position) {
    if (!(params.speed_max > 0.0f)) {
        force = {0.0f, 0.0f};
        computed = 1;
        return false;
    }
    // The look-ahead grows with the distance and is never clamped.
    float t = length(sub(target_position, position)) / params.speed_max;
    *out = add(target_position, scale(target_velocity, t));
    return true;
}

void Steering::pursuit(Vector_ target_position, Vector_ target_velocity, Vector_ position,
                       Vector_ velocity) {
    Vector_ predicted;
    if (!predict(&predicted, target_position, target_velocity, position)) return;
    steer_toward(predicted, position, velocity);
}

void Steering::evasion(Vector_ target_position, Vector_ target_velocity, Vector_ position,
                       Vector_ velocity) {
    Vector_ predicted;
    if (!predict(&predicted, target_position, target_velocity, position)) return;
    steer_toward(position, predicted, velocity);
}

void Steering::offsetpursuit(Vector_ target_position, Vector_ target_velocity,
                             Vector_ position, Vector_ velocity, float offset) {
    Vector_ predicted;
    if (!predict(&predicted, target_position, target_velocity, position)) return;
    // Aim at the point `offset` away from the predicted position, on the
    // pursuer's side. A pursuer on the predicted point itself has no side:
    // it takes the point one pixel above, as offsetarrival does.
    Vector_ o = sub(position, predicted);
    float m = length(o);
    o = m > 0.0001f ? scale(o, offset / m) : Vector_{0.0f, 1.0f};
    steer_toward(add(predicted, o), position, velocity);
}

void Steering::offsetarrival(Vector_ point, Vector_ position, Vector_ velocity, float offset,
                             float slowing_distance) {
    Vector_ o = sub(position, point);
    float m = length(o);
    o = m > 0.0001f ? scale(o, offset / m) : Vector_{0.0f, 1.0f};
    arrival(add(point, o), position, velocity, slowing_distance);
}

void Steering::followpath(PathInstance* pi, Vector_ position, Vector_ velocity, float radius) {
    Path* path = pi ? pi->path : nullptr;
    if (!path || path->nsteps <= 0) return;
    int last = path->nsteps - 1;
    int current = pi->current < 0 ? 0 : pi->current > last ? last : pi->current;
    Vector_ c;
    path->center(&c, current);
    // Within the radius of the waypoint: on to the next one, at most one
    // step per call, never past either end.
    if (length(sub(c, position)) < radius) {
        current += pi->direction;
        current = current < 0 ? 0 : current > last ? last : current;
        path->center(&c, current);
    }
    pi->current = current;
    arrival(c, position, velocity, radius);
}

ZCLASS(Steering, Object)
    ZPROPERTY(params)
    ZPROPERTY(force)
    ZPROPERTY(computed)
    ZMETHOD(begin)
    ZMETHOD(complete)
    ZMETHOD(apply_desired_velocity)
    ZMETHOD(seek)
    ZMETHOD(flee)
    ZMETHOD(arrival)
    ZMETHOD(pursuit)
    ZMETHOD(evasion)
    ZMETHOD(offsetpursuit)
    ZMETHOD(offsetarrival)
ZCLASS_END
