// RevJoint: a script's hold on a revolute joint between two game objects'
// bodies, made by World::create_joint.
//
// The world owns its RevJoints (script collection never destroys one) and
// deletes them with itself. The physics joint can go first: destroy()
// removes it, and the physics library removes it together with either of
// its bodies (the world's destruction listener then calls joint_gone()).
// From then on the RevJoint stands for nothing: reading or writing its
// limits, limit() and a second destroy() raise the script error
// "this RevJoint's joint was destroyed", and nothing touches freed memory.
#pragma once

#include <box2d/box2d.h>

#include "script/ooc.h"
#include "world/links.h"

class World;

class RevJoint : public Object {
    ZREFLECTED
    Link_<RevJoint> node;  // in the world's joints
    b2RevoluteJoint* joint;  // null once the physics joint is gone
    World* world;

    // Only World::create_joint builds one.
    using Owner = NoOwner;

    RevJoint(World* world, b2RevoluteJoint* joint);
    ~RevJoint() override;

    float lower_limit() const;
    float upper_limit() const;
    void set_lower_limit(float lower);
    void set_upper_limit(float upper);
    void limit(float lower, float upper);
    // Destroys the physics joint; the RevJoint stays (slot 4, overridable).
    void destroy() override;

    // The physics joint was destroyed by the library (with a body).
    void joint_gone() { joint = nullptr; }

private:
    b2RevoluteJoint* live() const;
};

ZOVERRIDES(RevJoint, Object)
    ZOVERRIDE0(4, destroy)
ZOVERRIDES_END
