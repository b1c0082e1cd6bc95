// Steering: one steering force per step for a moving body. The caller opens
// a step with its limits and time step (`begin`), asks for one behaviour,
// closes the step (`complete`, which clamps the force to `force_max`) and
// reads `force`, which it applies to a body. Every behaviour replaces the
// force of the step; `begin` resets everything a behaviour reads or writes,
// so nothing carries over from one step to the next.
//
// Positions are pixels, velocities pixels per second, as GO::pos and
// GO::vel report them.
//
// Degenerate input never yields NaN: a target closer than 0.01 pixels
// gives a zero desired velocity, and a non-positive `speed_max` makes the
// pursuit-type behaviours (which divide by it to look ahead) give no force.
#pragma once

#include "core/vector.h"
#include "script/ooc.h"
#include "script/script_type.h"

class PathInstance;

// The limits of one step. `old_angle` is carried for scripts; no steering
// operation reads it.
struct SteeringParams {
    float force_max;
    float speed_max;
    float old_angle;
};

// Script form: a table with the number fields "force_max", "speed_max" and
// "old_angle"; a missing or non-number field reads as 0.
template <>
struct zs::ScriptType<SteeringParams> {
    static const char* name() { return "steering_params"; }
};
template <>
struct LuaValue<SteeringParams> {
    static void check(lua_State* L, SteeringParams* out, int index);
    static void push(lua_State* L, const SteeringParams& value);
};

class Steering : public Object {
    ZREFLECTED
    SteeringParams params{};
    float dt = 0.0f;
    Vector_ force{0.0f, 0.0f};
    int computed = 0;  // 0 after begin, 1 once a behaviour has set force

    Steering() = default;

    void begin(SteeringParams params, float dt);
    void complete();

    void apply_desired_velocity(Vector_ desired, Vector_ velocity);
    void seek(Vector_ target, Vector_ position, Vector_ velocity);
    void flee(Vector_ threat, Vector_ position, Vector_ velocity);
    void arrival(Vector_ target, Vector_ position, Vector_ velocity, float slowing_distance);
    void pursuit(Vector_ target_position, Vector_ target_velocity, Vector_ position, Vector_ velocity);
    void evasion(Vector_ target_position, Vector_ target_velocity, Vector_ position, Vector_ velocity);
    void offsetpursuit(Vector_ target_position, Vector_ target_velocity, Vector_ position, Vector_ velocity,
                       float offset);
    void offsetarrival(Vector_ point, Vector_ position, Vector_ velocity, float offset,
                       float slowing_distance);
    // Arrive at the current waypoint of `pi`; within `radius` of it, move
    // the instance on by one step first. `radius` is also the slowing
    // distance. Engine only.
    void followpath(PathInstance* pi, Vector_ position, Vector_ velocity, float radius);

private:
    // Where a target at `target_position` moving at `target_velocity` will
    // be when a body at `position` moving at speed_max could reach it.
    // When speed_max is not positive no look-ahead exists: the result is
    // then no force at all (computed) and predict returns false.
    bool predict(Vector_* out, Vector_ target_position, Vector_ target_velocity, Vector_ position);
    // force = desired velocity of length speed_max from `from` toward `to`
    // (zero when they are closer than 0.01), minus velocity.
    void steer_toward(Vector_ to, Vector_ from, Vector_ velocity);
};
