// Brains and the component that runs them.
#include "ai/brain.h"

#include <cmath>

#include "ai/pathfinder.h"
#include "world/gameobject.h"

// Defined once for every brain; each update takes it by reference, and begin overwrites params,
// dt, force and computed, so nothing the previous brain left behind is read.
Steering Brain::steering;

namespace {

// A script's NaN or infinite setting must not reach the physics solver.
void apply(GO* go, Vector_ force) {
    // Both components are checked before the force reaches the body. A force such as (NaN, 0) or
    // (inf, 3) is dropped whole, so the game object gets no force from its brain that step.
    if (std::isfinite(force.x) && std::isfinite(force.y)) go->apply_force(force);
}

}  // namespace

// A plain Brain applies no force; script subclasses replace this through override slot 6 in the
// header.
void Brain::update(GO*, float) {}

// The built-in brains all follow this sequence: read the body's motion, then begin, one behaviour,
// complete and apply on the shared Steering.
void SeekBrain::update(GO* go, float dt) {
    Vector_ pos, vel;
    go->pos(&pos);
    go->vel(&vel);
    Steering& s = steering;
    // begin must come first because it zeroes the force and loads this brain's params. Otherwise
    // the previous brain's force and limits would carry over.
    s.begin(params, dt);
    s.seek(tgt, pos, vel);
    // Clamps the force's length to force_max: a force of (30, 40), length 50, with force_max 10
    // becomes (6, 8).
    s.complete();
    apply(go, s.force);
}

// Only velocity is read. The force is tgt_vel minus vel: tgt_vel (100, 0) and vel (60, 0) give
// (40, 0) before complete clamps it.
void VelocityBrain::update(GO* go, float dt) {
    Vector_ vel;
    go->vel(&vel);
    Steering& s = steering;
    s.begin(params, dt);
    s.apply_desired_velocity(tgt_vel, vel);
    s.complete();
    apply(go, s.force);
}

void PursuitBrain::update(GO* go, float dt) {
    // With no handle, or a handle whose go is null, the method returns before begin, so neither
    // the shared Steering nor the body is touched this step.
    GO* target = tgt ? tgt->go : nullptr;
    if (!target) return;
    Vector_ pos, vel, tpos, tvel;
    go->pos(&pos);
    go->vel(&vel);
    target->pos(&tpos);
    target->vel(&tvel);
    Steering& s = steering;
    s.begin(params, dt);
    // With speed_max 0 or less, pursuit leaves a zero force, and that zero force is still applied.
    s.pursuit(tpos, tvel, pos, vel);
    s.complete();
    apply(go, s.force);
}

void ArrivalBrain::update(GO* go, float dt) {
    Vector_ pos, vel;
    go->pos(&pos);
    go->vel(&vel);
    Steering& s = steering;
    s.begin(params, dt);
    // Within 0.0001 pixels of tgt, arrival returns without touching the force, so the zero force
    // from begin is what gets applied.
    s.arrival(tgt, pos, vel, slowing_distance);
    s.complete();
    apply(go, s.force);
}

FollowPathBrain::~FollowPathBrain() = default;

Path* FollowPathBrain::get_path() const { return path ? path->path.get() : nullptr; }

// Setting the same path again still builds a fresh instance, so progress restarts at step 0.
void FollowPathBrain::set_path(Path* p) {
    // The new instance references p before the old one, which may hold the
    // last reference to p, goes.
    path = p ? Ref<PathInstance>::adopt(new PathInstance(p)) : nullptr;
}

void FollowPathBrain::update(GO* go, float dt) {
    // A brain without a path, or whose instance has lost its path, returns before begin and
    // applies nothing.
    if (!path || !path->path) return;
    Vector_ pos, vel;
    go->pos(&pos);
    go->vel(&vel);
    Steering& s = steering;
    s.begin(params, dt);
    // followpath may move path->current on by one step, so the last-step test below sees this
    // update's progress.
    s.followpath(path.get(), pos, vel, max_offset);
    s.complete();
    apply(go, s.force);
    // At rest on the last waypoint: tell the game object, every update.
    bool last = path->current == path->path->nsteps - 1;
    // Speed is compared squared against 1, and vel is the velocity read before this step's force.
    // For example, vel (0.6, 0.6) gives 0.72, so the message goes out whatever the distance to the
    // waypoint.
    if (last && vel.x * vel.x + vel.y * vel.y < 1.0f)
        go->send_message(go->create_message(PATH_END_MESSAGE, nullptr, 0));
}

CBrain::CBrain(GO* owner) : Component(owner, PRIORITY_EARLY) {}

void CBrain::update(float dt) {
    // A script's update may replace this component's brain while it runs:
    // the brain lives until its update has returned.
    Ref<Brain> b = brain;
    if (b) b->update(go, dt);
}

ZCLASS(Brain, Object,
       "What steers a game object: a CBrain calls its `update` every world step. Make one of "
       "the kinds below (`game:create_object(\"SeekBrain\")`), set its `params` (with none "
       "set it applies no force) and hand it to `go:add_component(\"CBrain\", {brain = b})`; "
       "or subclass Brain in a script and override `update`. A plain Brain does nothing.")
    ZPROPERTY(params,
              "The steering limits (see Steering parameters), all 0 at first, so no force. "
              "Reading gives a copy; write the whole table, as a key left out becomes 0.")
    ZMETHOD(update,
            "(go, dt) Steers `go` for one step of `dt` seconds: the built-in kinds push it "
            "with `go:apply_force`; a plain Brain does nothing. CBrain calls it every world "
            "step; override it to steer from a script.")
ZCLASS_END

ZCLASS(SeekBrain, Brain,
       "Heads for a fixed point at `speed_max` and does not slow down: it overshoots and "
       "circles back (ArrivalBrain stops there).")
    ZPROPERTY(tgt, "The point to head for, in pixels; {0, 0} at first.")
ZCLASS_END

ZCLASS(VelocityBrain, Brain, "Steers its game object toward a set velocity, whatever its position.")
    ZPROPERTY(tgt_vel,
              "The velocity to reach, pixels per second; {0, 0} at first (brakes to a stop). "
              "`speed_max` does not limit it.")
ZCLASS_END

ZCLASS(PursuitBrain, Brain,
       "Chases another game object, heading for where it will be after the time needed to "
       "cover the distance at `speed_max`. Does nothing without a target or when "
       "`speed_max` is 0 or less.")
    ZGETSET(tgt, get_tgt, set_tgt,
            "The game object to chase; nil at first. One deleted since leaves the brain idle.")
ZCLASS_END

ZCLASS(ArrivalBrain, Brain, "Heads for a fixed point and slows to a stop on it.")
    ZPROPERTY(tgt, "The point to stop on, in pixels; {0, 0} at first.")
    ZPROPERTY(slowing_distance,
              "Pixels from `tgt` inside which the wanted speed falls in proportion to the "
              "distance. 0 (the default) never slows, so it overshoots like SeekBrain; a "
              "negative distance drives the game object away from `tgt`.")
ZCLASS_END

ZCLASS(FollowPathBrain, Brain,
       "Walks its game object along a Path, arriving at each step's tile centre in turn, from "
       "step 0 to the last. While the last step is the current one and the game object moves "
       "slower than 1 pixel per second, it sends the game object a message of kind 4 every "
       "update, however far it is from that step. Step centres are in map pixels, so draw "
       "the map at the world's origin.")
    ZGETSET(path, get_path, set_path,
            "The path to follow; nil (the default) makes the brain do nothing. Setting one, "
            "even the same again, starts over from its step 0.")
    ZPROPERTY(max_offset,
              "Pixels from a step's centre at which the brain moves on to the next step; also "
              "the distance over which it slows for each step. 5 by default.")
ZCLASS_END

ZCLASS(CBrain, Component,
       "Runs a Brain on its game object every world step, early (before scripted "
       "components): "
       "`go:add_component(\"CBrain\", {brain = b})`.")
    ZGETSET(brain, get_brain, set_brain,
            "The brain to run; nil (the default) runs none. Several game objects may share a "
            "brain; a shared FollowPathBrain shares its progress too.")
ZCLASS_END
