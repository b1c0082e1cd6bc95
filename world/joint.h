// RevJoint: a script's hold on a revolute joint between two game objects'
// bodies, made by World::create_joint.
//
// While its physics joint lives, the world holds one reference on the
// RevJoint (and deletes it with itself); scripts hold the others. The
// physics joint can go first: destroy() removes it, and the physics library
// removes it together with either of its bodies (the world's destruction
// listener then calls joint_gone()). Then the world lets go of the RevJoint,
// which lives on only while scripts hold it, standing for nothing: reading
// or writing its limits, limit() and a second destroy() raise the script
// error "this RevJoint's joint was destroyed", and nothing touches freed
// memory. So joints made and destroyed every frame leave nothing behind.
#pragma once

#include <box2d/box2d.h>

#include "script/ooc.h"
#include "world/links.h"

class World;

class RevJoint : public Object {
    ZREFLECTED
    Link_<RevJoint> node;    // in the world's joints while the physics joint lives
    b2RevoluteJoint* joint;  // null once the physics joint is gone
    World* world;            // null once the world has let go

    // Only World::create_joint builds one.
    using Owner = NoOwner;

    RevJoint(World* world, b2RevoluteJoint* joint);
    ~RevJoint() override;

    float lower_limit() const;
    float upper_limit() const;
    void set_lower_limit(float lower);
    void set_upper_limit(float upper);
    void limit(float lower, float upper);
    // Script `destroy`: destroys the physics joint; the RevJoint stays while
    // scripts hold it.
    void destroy_joint();

    // The physics joint was destroyed by the library (with a body).
    void joint_gone();

private:
    b2RevoluteJoint* live() const;
    // The physics joint is gone: leave the world's list and drop the
    // world's reference (which may delete this).
    void let_go();
};
