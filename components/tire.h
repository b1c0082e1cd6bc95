// CTire: makes its game object's body behave like a car tyre seen from
// above. Every update it cancels the body's sideways velocity with an
// impulse of at most `max_lateral_impulse`, and drags against rolling with
// a force of `drag_scale` times the forward speed. "Sideways" is the body's
// local x axis, "forward" its local y axis. Works in physics units (metres,
// kilograms, seconds). Building one makes the body dynamic; a body made
// static or kinematic later is left alone.
#pragma once

#include "world/component.h"

class CTire : public Component {
    ZREFLECTED
    float drag_scale = 0.1f;
    float max_lateral_impulse = 0.1f;

    explicit CTire(GO* go);
    void update(float dt) override;
};
