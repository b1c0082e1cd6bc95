// Steering behaviours: desired velocities and the forces that reach them.
#include "ai/steering.h"

#include <cmath>

#include "ai/pathfinder.h"
#include "script/doc_table.h"

namespace {

// Component-wise helpers on Vector_ values. length has no guard of its own; arrival and the offset
// behaviours compare it against 0.0001 before dividing by it.
Vector_ sub(Vector_ a, Vector_ b) { return {a.x - b.x, a.y - b.y}; }
Vector_ add(Vector_ a, Vector_ b) { return {a.x + b.x, a.y + b.y}; }
Vector_ scale(Vector_ a, float s) { return {a.x * s, a.y * s}; }
float length(Vector_ a) { return sqrtf(a.x * a.x + a.y * a.y); }

// A table field as a number; anything but a number reads as 0. The read is
// raw: a script's metatable on the table runs nothing inside the engine.
float number_field(lua_State* L, int table, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, table);
    // The type is tested with lua_type rather than lua_isnumber, so a numeric string such as "5"
    // reads as 0, not 5.
    float v = lua_type(L, -1) == LUA_TNUMBER ? zs::to_float(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return v;
}

}  // namespace

// A non-table raises a type error before anything is read. Otherwise each key is read on its own,
// and out is written only once all three are in p.
void LuaValue<SteeringParams>::check(lua_State* L, SteeringParams* out, int index) {
    if (lua_type(L, index) != LUA_TTABLE)
        zs::type_error(L, index, "table of steering parameters (force_max, speed_max, old_angle)");
    // The absolute index is needed because number_field pushes a key, which would shift a relative
    // index such as -1 off the table.
    int table = lua_absindex(L, index);
    // number_field needs one extra slot at a time, the key, which lua_rawget replaces in place
    // with its value; two leaves a slot spare.
    lua_checkstack(L, 2);
    SteeringParams p;
    p.force_max = number_field(L, table, "force_max");
    p.speed_max = number_field(L, table, "speed_max");
    p.old_angle = number_field(L, table, "old_angle");
    *out = p;
}

// Builds a new table holding all three keys, preallocated for three fields. Each lua_setfield pops
// its value, so exactly one table is left on the stack, and a script editing it does not change
// the params it came from.
void LuaValue<SteeringParams>::push(lua_State* L, const SteeringParams& value) {
    lua_createtable(L, 0, 3);
    lua_pushnumber(L, value.force_max);
    lua_setfield(L, -2, "force_max");
    lua_pushnumber(L, value.speed_max);
    lua_setfield(L, -2, "speed_max");
    lua_pushnumber(L, value.old_angle);
    lua_setfield(L, -2, "old_angle");
}

// The keys LuaValue<SteeringParams> reads, as the script reference prints
// them.
static const zs::DocTable steering_docs(
    "steering", "Tile maps and AI", "Steering parameters",
    "The table a Brain's `params` and `Steering:begin` take. Every key is read: one left out, "
    "or not a number, counts as 0, and with `force_max` 0 there is no force at all. Reading "
    "`params` gives a new table with all three.",
    {{"force_max", "number",
      "The longest force a step applies, in `go:apply_force` units. 0 applies none; a "
      "negative value turns the force around."},
     {"speed_max", "number",
      "The speed the behaviours ask for, pixels per second. At 0 or below pursuit, evasion "
      "and offset pursuit give no force, and a negative speed makes seek flee."},
     {"old_angle", "number", "Kept for scripts; nothing in the engine reads it."}});

// Resets the whole step: params and dt are replaced, force goes to (0, 0) and computed to 0. A
// behaviour that returns early therefore leaves a zero force.
void Steering::begin(SteeringParams p, float step) {
    params = p;
    dt = step;
    force = {0.0f, 0.0f};
    computed = 0;
}

// With force_max 0, any nonzero force scales to (0, 0). A zero force is left as it is, since 0 > 0
// fails.
void Steering::complete() {
    float len = length(force);
    if (len > params.force_max) force = scale(force, params.force_max / len);
}

// Shared by seek, flee and the pursuit family. The force is the desired velocity minus the current
// one, and it replaces any earlier force this step.
void Steering::steer_toward(Vector_ to, Vector_ from, Vector_ velocity) {
    Vector_ desired{0.0f, 0.0f};
    // At the target there is no direction to steer in: want to stand still.
    vector_direction_scaled(&desired, &to, &from, params.speed_max);
    force = sub(desired, velocity);
    computed = 1;
}

// speed_max plays no part here. A desired velocity of (0, 0) brakes by exactly the current
// velocity: velocity (3, -4) gives force (-3, 4).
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

// Worked case: target 100 pixels away, slowing_distance 200 and speed_max 50 give ramped 25, so
// the desired velocity is the unit offset times 25. From 400 pixels away ramped is 100, which is
// capped at 50.
void Steering::arrival(Vector_ target, Vector_ position, Vector_ velocity, float slowing_distance) {
    Vector_ offset = sub(target, position);
    float d = length(offset);
    if (d < 0.0001f) return;  // already there: the step keeps what it had
    // Full speed outside the slowing distance, slowing in proportion inside
    // it. A zero slowing distance ramps to infinity, so full speed throughout.
    float ramped = params.speed_max * d / slowing_distance;
    // When ramped is NaN, as with speed_max 0 and slowing_distance 0 (0 / 0), the comparison fails
    // and speed_max is used. A negative slowing_distance gives a negative speed, which aims the
    // desired velocity away from the target.
    float speed = ramped <= params.speed_max ? ramped : params.speed_max;
    // offset * (speed / d) has length speed in the target's direction; the force is that minus the
    // current velocity.
    force = sub(scale(offset, speed / d), velocity);
    computed = 1;
}

// Returns false with a zero force whenever speed_max is not positive, NaN included, and callers
// then stop. Otherwise predicted = target position + target velocity * distance / speed_max:
// distance 200, speed_max 100 and target velocity (30, 0) add (60, 0) to the target position.
bool Steering::predict(Vector_* out, Vector_ target_position, Vector_ target_velocity, Vector_ position) {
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

void Steering::pursuit(Vector_ target_position, Vector_ target_velocity, Vector_ position, Vector_ velocity) {
    Vector_ predicted;
    if (!predict(&predicted, target_position, target_velocity, position)) return;
    steer_toward(predicted, position, velocity);
}

// The arguments are swapped relative to pursuit, so the desired velocity points from the predicted
// point toward this body.
void Steering::evasion(Vector_ target_position, Vector_ target_velocity, Vector_ position, Vector_ velocity) {
    Vector_ predicted;
    if (!predict(&predicted, target_position, target_velocity, position)) return;
    steer_toward(position, predicted, velocity);
}

void Steering::offsetpursuit(Vector_ target_position, Vector_ target_velocity, Vector_ position,
                             Vector_ velocity, float offset) {
    Vector_ predicted;
    if (!predict(&predicted, target_position, target_velocity, position)) return;
    // Aim at the point `offset` away from the predicted position, on the
    // pursuer's side. A pursuer on the predicted point itself has no side:
    // it takes the point one pixel above, as offsetarrival does.
    Vector_ o = sub(position, predicted);
    float m = length(o);
    // Worked case: body at (0, 0), predicted (100, 0) and offset 20 give o (-100, 0), scaled to
    // (-20, 0), so the aim is (80, 0). In the fallback, the added (0, 1) ignores offset.
    o = m > 0.0001f ? scale(o, offset / m) : Vector_{0.0f, 1.0f};
    steer_toward(add(predicted, o), position, velocity);
}

// There is no prediction and no speed_max check here; arrival slows the approach within
// slowing_distance of the offset point.
void Steering::offsetarrival(Vector_ point, Vector_ position, Vector_ velocity, float offset,
                             float slowing_distance) {
    Vector_ o = sub(position, point);
    float m = length(o);
    o = m > 0.0001f ? scale(o, offset / m) : Vector_{0.0f, 1.0f};
    arrival(add(point, o), position, velocity, slowing_distance);
}

void Steering::followpath(PathInstance* pi, Vector_ position, Vector_ velocity, float radius) {
    Path* path = pi ? pi->path.get() : nullptr;
    if (!path || path->nsteps <= 0) return;
    int last = path->nsteps - 1;
    // current is clamped into 0 ... last before use, so 7 on a 5-step path becomes 4. The clamped
    // value is what gets stored back.
    int current = pi->current < 0 ? 0 : pi->current > last ? last : pi->current;
    Vector_ c;
    path->center(&c, current);
    // Within the radius of the waypoint: on to the next one, at most one
    // step per call, never past either end.
    if (length(sub(c, position)) < radius) {
        current += pi->direction;
        // On the last step with direction 1, current + 1 clamps back to last, so the body keeps
        // arriving on the final waypoint instead of running off the path.
        current = current < 0 ? 0 : current > last ? last : current;
        path->center(&c, current);
    }
    pi->current = current;
    // radius doubles as the slowing distance. Coming within radius of a waypoint moves on to the
    // next, so the slowing mainly shows on the last step, where current cannot advance.
    arrival(c, position, velocity, radius);
}

ZCLASS(Steering, Object,
       "Steering forces for scripts that steer by themselves, as the built-in brains do: "
       "`game:create_object(\"Steering\")`, then each step `begin`, one behaviour, "
       "`complete`, and pass `force` to `go:apply_force`. Positions are pixels, velocities "
       "pixels per second (as `go:pos()` and `go:vel()` give them). Each behaviour replaces "
       "the step's force.")
    ZPROPERTY(params, "The limits `begin` set (see Steering parameters); all 0 at first.")
    ZPROPERTY(force,
              "The step's force, in `go:apply_force` units: {0, 0} after `begin`, set by a "
              "behaviour, shortened by `complete`.")
    ZPROPERTY(computed,
              "1 once a behaviour has set `force` this step, 0 after `begin` (`arrival` right "
              "on its target leaves it 0).")
    ZMETHOD(begin,
            "(params, dt) Starts a step: takes the limits, sets `force` to {0, 0} and "
            "`computed` to 0. `dt` (seconds) is kept, but no behaviour reads it.")
    ZMETHOD(complete,
            "Ends the step: shortens `force` to `force_max` when it is longer. A negative "
            "`force_max` turns the force around (and a zero force into NaN).")
    ZMETHOD(apply_desired_velocity,
            "(desired, velocity) The force that takes `velocity` to `desired`: their "
            "difference. `speed_max` plays no part.")
    ZMETHOD(seek,
            "(target, position, velocity) Toward `target` at full speed: the velocity of "
            "length `speed_max` toward it, minus `velocity`. Within 0.01 pixels of it the "
            "wanted velocity is 0, so the force brakes.")
    ZMETHOD(flee,
            "(threat, position, velocity) Away from `threat` at full speed: `seek` turned "
            "round.")
    ZMETHOD(arrival,
            "(target, position, velocity, slowing_distance) Like `seek`, but inside "
            "`slowing_distance` pixels of `target` the wanted speed falls in proportion to the "
            "distance (0 never slows; a negative distance steers away). Within 0.0001 pixels "
            "of `target` it leaves the step as it was.")
    ZMETHOD(pursuit,
            "(target_position, target_velocity, position, velocity) Seeks where the target "
            "will be after the time needed to cover the distance at `speed_max`. No force "
            "when `speed_max` is 0 or less.")
    ZMETHOD(evasion,
            "(target_position, target_velocity, position, velocity) Flees from where the "
            "target will be, predicted as in `pursuit`. No force when `speed_max` is 0 or "
            "less.")
    ZMETHOD(offsetpursuit,
            "(target_position, target_velocity, position, velocity, offset) Seeks the point "
            "`offset` pixels from the target's predicted place (as in `pursuit`), on this "
            "body's side of it; one pixel above it when the body is right on it. Does not "
            "slow down. No force when `speed_max` is 0 or less.")
    ZMETHOD(offsetarrival,
            "(point, position, velocity, offset, slowing_distance) `arrival` at the point "
            "`offset` pixels from `point` on this body's side of it (one pixel above `point` "
            "when the body is right on it).")
ZCLASS_END
