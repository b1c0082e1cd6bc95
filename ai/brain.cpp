// Brains and the component that runs them.
#include "ai/brain.h"

#include <cmath>

#include "ai/pathfinder.h"
#include "world/gameobject.h"

Steering Brain::steering;

namespace {

// A script's NaN or infinite setting must not reach the physics solver.
void apply(GO* go, Vector_ force) {
    if (std::isfinite(force.x) && std::isfinite(force.y)) go->apply_force(force);
}

}  // namespace

void Brain::update(GO*, float) {}

void SeekBrain::update(GO* go, float dt) {
    Vector_ pos, vel;
    go->pos(&pos);
    go->vel(&vel);
    Steering& s = steering;
    s.begin(params, dt);
    s.seek(tgt, pos, vel);
    s.complete();
    apply(go, s.force);
}

void VelocityBrain::update(GO* go, float dt) {
    Vector_ vel;
    go->vel(&vel);
    Steering& s = steering;
    s.begin(params, dt);
    s.apply_desired_velocity(tgt_vel, vel);
    s.complete();
    apply(go, s.force);
}

PursuitBrain::~PursuitBrain() {
    if (tgt) tgt->release();
}

void PursuitBrain::set_tgt(GOHandle* h) {
    if (h) h->reference();  // first: h may be the handle already held
    if (tgt) tgt->release();
    tgt = h;
}

void PursuitBrain::update(GO* go, float dt) {
    GO* target = tgt ? tgt->go : nullptr;
    if (!target) return;
    Vector_ pos, vel, tpos, tvel;
    go->pos(&pos);
    go->vel(&vel);
    target->pos(&tpos);
    target->vel(&tvel);
    Steering& s = steering;
    s.begin(params, dt);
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
    s.arrival(tgt, pos, vel, slowing_distance);
    s.complete();
    apply(go, s.force);
}

FollowPathBrain::~FollowPathBrain() {
    if (path) path->release();
}

Path* FollowPathBrain::get_path() const { return path ? path->path : nullptr; }

void FollowPathBrain::set_path(Path* p) {
    PathInstance* old = path;
    path = p ? new PathInstance(p) : nullptr;
    if (old) old->release();  // after: the old instance may hold the last reference to p
}

void FollowPathBrain::update(GO* go, float dt) {
    if (!path || !path->path) return;
    Vector_ pos, vel;
    go->pos(&pos);
    go->vel(&vel);
    Steering& s = steering;
    s.begin(params, dt);
    s.followpath(path, pos, vel, max_offset);
    s.complete();
    apply(go, s.force);
    // At rest on the last waypoint: tell the game object, every update.
    bool last = path->current == path->path->nsteps - 1;
    if (last && vel.x * vel.x + vel.y * vel.y < 1.0f)
        go->send_message(go->create_message(PATH_END_MESSAGE, nullptr, 0));
}

CBrain::CBrain(GO* owner) : Component(owner, PRIORITY_EARLY) {}

CBrain::~CBrain() {
    if (brain) brain->release();
}

void CBrain::set_brain(Brain* b) {
    if (b) b->reference();  // first: b may be the brain already held
    if (brain) brain->release();
    brain = b;
}

void CBrain::update(float dt) {
    Brain* b = brain;
    if (!b) return;
    // A script's update may replace this component's brain while it runs:
    // the brain lives until its update has returned.
    b->reference();
    struct Hold {
        Brain* b;
        ~Hold() { b->release(); }
    } hold{b};
    b->update(go, dt);
}

ZCLASS(Brain, Object)
    ZPROPERTY(params)
    ZMETHOD(update)
ZCLASS_END

ZCLASS(SeekBrain, Brain)
    ZPROPERTY(tgt)
ZCLASS_END

ZCLASS(VelocityBrain, Brain)
    ZPROPERTY(tgt_vel)
ZCLASS_END

ZCLASS(PursuitBrain, Brain)
    ZGETSET(tgt, get_tgt, set_tgt)
ZCLASS_END

ZCLASS(ArrivalBrain, Brain)
    ZPROPERTY(tgt)
    ZPROPERTY(slowing_distance)
ZCLASS_END

ZCLASS(FollowPathBrain, Brain)
    ZGETSET(path, get_path, set_path)
    ZPROPERTY(max_offset)
ZCLASS_END

ZCLASS(CBrain, Component)
    ZGETSET(brain, get_brain, set_brain)
ZCLASS_END
