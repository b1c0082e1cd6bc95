// CTire: lateral grip and rolling drag on a body.
#include "components/tire.h"

#include <cmath>

#include "world/gameobject.h"
#include "world/physics_compat.h"

CTire::CTire(GO* owner) : Component(owner, PRIORITY_EARLY) { b2compat::set_type(go->physics_body(), 2); }

namespace {
bool finite(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

void CTire::update(float) {
    b2Body* body = go->physics_body();
    if (body->GetType() != b2_dynamicBody) return;
    const b2Vec2 v = body->GetLinearVelocity();  // read once: both steps use it

    b2Vec2 right = body->GetWorldVector(b2Vec2(1.0f, 0.0f));
    b2Vec2 impulse = -body->GetMass() * b2Dot(right, v) * right;
    float length = impulse.Length();
    // Written so that a NaN limit scales too (and is then refused below).
    if (!(length <= max_lateral_impulse)) impulse *= max_lateral_impulse / length;
    // A script's NaN or infinite setting must not reach the solver.
    if (finite(impulse)) b2compat::apply_linear_impulse(body, impulse);

    b2Vec2 forward = body->GetWorldVector(b2Vec2(0.0f, 1.0f));
    b2Vec2 drag = -drag_scale * b2Dot(forward, v) * forward;
    if (finite(drag)) b2compat::apply_force(body, drag);
}

ZCLASS(CTire, Component,
       "Makes its game object grip like a car tyre seen from above: every update it cancels "
       "sideways sliding (along the body's own x axis) and drags against rolling (along its y "
       "axis). Adding it makes the body dynamic; it does nothing while the body is not. Its "
       "numbers are physics units (metres, kilograms, seconds), not pixels.")
    ZPROPERTY(drag_scale,
              "Rolling drag: the force against forward motion is this times the forward speed "
              "in metres per second, in newtons. 0.1 by default.")
    ZPROPERTY(max_lateral_impulse,
              "The largest sideways impulse per update, in newton-seconds; a larger slide is "
              "only partly cancelled, so the tyre skids. 0.1 by default.")
ZCLASS_END
