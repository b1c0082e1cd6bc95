// RevJoint and World::create_joint.
#include "world/joint.h"

#include <cmath>

#include "core/script_error.h"
#include "world/gameobject.h"
#include "world/physics_compat.h"
#include "world/world.h"

// Gives scripts a hold on a revolute joint between two game objects' bodies, and builds one
// through World::create_joint. create_joint checks its arguments, makes the physics joint with
// both limits at 0, and stores the new RevJoint in the joint's user data, where the world's
// destruction listener finds it. The constructor puts the RevJoint in the world's joints list.
// When the physics joint goes, by destroy() or with a body, let_go() takes it off that list and
// drops the world's reference. Every later use passes through live(), which raises the script
// error instead of touching the freed joint.
RevJoint::RevJoint(World* owner, b2RevoluteJoint* j) : joint(j), world(owner) {
    node.owner = this;
    world->joints.add_tail_node(&node.node);
}

// The world field is still set only when the RevJoint is deleted while the world lists it, so the
// list entry is removed here and nowhere else in that case.
RevJoint::~RevJoint() {
    // A physics joint that outlives this object must not point back at it.
    if (joint) b2compat::set_joint_owner(joint, nullptr);
    if (world) world->joints.remove_node(&node.node);
}

// Clearing joint first makes every later accessor fail in live(). Clearing world before release()
// keeps the destructor from removing the node a second time. A second call returns early, so the
// world's reference is dropped only once; no member is used after release().
void RevJoint::let_go() {
    joint = nullptr;
    if (!world) return;
    world->joints.remove_node(&node.node);
    world = nullptr;
    release();  // the world's reference; the last one deletes this
}

// The library has already destroyed the joint here, so let_go() only forgets the pointer and does
// not touch the joint again.
void RevJoint::joint_gone() { let_go(); }

// All limit accessors and destroy_joint call this first, so a RevJoint whose joint is gone reports
// that error before any other check.
b2RevoluteJoint* RevJoint::live() const {
    if (!joint) script_error("this RevJoint's joint was destroyed");
    return joint;
}

namespace {
// The library asserts lower <= upper; NaN would slip past that test.
void check_limits(float lower, float upper) {
    // isfinite rejects NaN as well as infinities, which the comparison below alone would let
    // through.
    if (!std::isfinite(lower) || !std::isfinite(upper)) script_error("joint limits must be finite numbers");
    // For example, lower 0.5 and upper 0.2 raise the error, while equal limits, such as the
    // initial 0 and 0, are accepted.
    if (lower > upper)
        script_error("the lower joint limit (%g) must not exceed the upper one (%g)",
                     static_cast<double>(lower), static_cast<double>(upper));
}
}  // namespace

float RevJoint::lower_limit() const { return live()->GetLowerLimit(); }
float RevJoint::upper_limit() const { return live()->GetUpperLimit(); }

// The other limit is kept as it is, so moving one limit past the other is an error rather than a
// push: from 0 and 0, set_lower_limit(-1) succeeds but set_lower_limit(1) fails.
void RevJoint::set_lower_limit(float lower) { limit(lower, live()->GetUpperLimit()); }
void RevJoint::set_upper_limit(float upper) { limit(live()->GetLowerLimit(), upper); }

void RevJoint::limit(float lower, float upper) {
    // live() runs before the limit check, so on a dead joint the "destroyed" error wins even over
    // bad limits.
    b2RevoluteJoint* j = live();
    check_limits(lower, upper);
    j->SetLimits(lower, upper);
}

void RevJoint::destroy_joint() {
    b2RevoluteJoint* j = live();
    // The library cannot remove a joint while it is stepping, so this is refused with a script
    // error instead.
    if (world->physics.IsLocked()) script_error("joints cannot be destroyed during a physics step");
    // The user data is cleared before the joint is destroyed, so nothing that reads it can reach
    // this object afterwards.
    b2compat::set_joint_owner(j, nullptr);
    // let_go() sets world to null, so the physics world must be taken first.
    World* w = world;
    // A script reference called this, so the object outlives let_go().
    let_go();
    w->physics.DestroyJoint(j);
}

RevJoint* World::create_joint(GO* a, Vector_ anchor_a, GO* b, Vector_ anchor_b) {
    // Both objects must belong to this world, because the joint is made in this world's physics
    // and listed here.
    if (a->world != this || b->world != this)
        script_error("create_joint needs two game objects of this world");
    if (a == b) script_error("create_joint needs two different game objects");
    // Anchors are in pixels, local to each body, and are converted to metres before the range
    // check.
    b2Vec2 la(anchor_a.x * METRES_PER_PIXEL, anchor_a.y * METRES_PER_PIXEL);
    b2Vec2 lb(anchor_b.x * METRES_PER_PIXEL, anchor_b.y * METRES_PER_PIXEL);
    if (!b2compat::coordinate_acceptable(la.x) || !b2compat::coordinate_acceptable(la.y) ||
        !b2compat::coordinate_acceptable(lb.x) || !b2compat::coordinate_acceptable(lb.y))
        script_error("joint anchors must be finite numbers within %g pixels of the body",
                     static_cast<double>(b2compat::max_extent * PIXELS_PER_METRE));
    // This check comes after the argument checks, so a bad argument is reported first even during
    // a step.
    if (physics.IsLocked()) script_error("joints cannot be created during a physics step");

    // With limits enabled and both at 0, and a reference angle of 0, the new joint holds b's angle
    // equal to a's until the script widens the limits. collideConnected false stops the two bodies
    // from colliding with each other.
    b2RevoluteJointDef def;
    def.bodyA = a->physics_body();
    def.bodyB = b->physics_body();
    def.localAnchorA = la;
    def.localAnchorB = lb;
    def.collideConnected = false;
    def.referenceAngle = 0.0f;
    def.enableLimit = true;
    def.lowerAngle = 0.0f;
    def.upperAngle = 0.0f;
    def.enableMotor = false;
    auto* j = static_cast<b2RevoluteJoint*>(physics.CreateJoint(&def));
    RevJoint* rj = new RevJoint(this, j);
    // This makes the RevJoint findable from the physics joint, which joint_gone() needs when the
    // library destroys the joint with a body.
    b2compat::set_joint_owner(j, rj);
    return rj;
}

ZCLASS_OWN_FACTORY(RevJoint, Object,
                   "A revolute joint (a hinge) between two game objects' bodies, from "
                   "`world:create_joint`. Its angle is b's angle minus a's. The world keeps it while "
                   "the joint lives; after `destroy()` or the deletion of either game object it "
                   "stands for nothing, using it raises \"this RevJoint's joint was destroyed\", "
                   "and it is freed once no script holds it.")
    ZMADE_BY("`world:create_joint(a, anchor_a, b, anchor_b)`")
    ZGETSET(lower_limit, lower_limit, set_lower_limit,
            "The smallest joint angle allowed, in radians; 0 at first. Must be finite and not "
            "above `upper_limit`.")
    ZGETSET(upper_limit, upper_limit, set_upper_limit,
            "The largest joint angle allowed, in radians; 0 at first. Must be finite and not "
            "below `lower_limit`.")
    ZMETHOD(limit,
            "(lower, upper) Sets both limits at once, in radians; errors when either is "
            "not finite or lower is above upper.")
    ZMETHOD_NAMED("destroy", destroy_joint, Immediate,
                  "Removes the joint from the physics world; the RevJoint stays and any "
                  "further use of it is an error.")
ZCLASS_END

Object* RevJoint::CreateInstance(Object*) { script_error("a RevJoint is made by World.create_joint"); }
