// Brains: small objects that, once per update, read their game object's
// motion, run one steering behaviour and apply the resulting force to the
// game object's body. CBrain attaches a brain to a game object and calls it
// every update. Brains hold only parameters (the path follower also its
// progress along the path); all of them share one Steering, which each
// update opens afresh with `begin`, so nothing carries from one brain to
// the next.
//
// Scripts subclass Brain through its metaclass object and override
// `update(go, dt)`. Every field starts at zero (vectors, parameters) or
// none (targets, paths); a brain left unset therefore asks for no speed and
// no force.
//
// Ownership: CBrain holds one reference to its brain, PursuitBrain one to
// its target's handle, FollowPathBrain one to its PathInstance, which holds
// one to its Path.
#pragma once

#include "ai/steering.h"
#include "core/ref.h"
#include "world/component.h"
#include "world/gameobject.h"

class GOHandle;
class Path;
class PathInstance;

class Brain : public Object {
    ZREFLECTED
    SteeringParams params{};

    Brain() = default;
    // Slot 6, overridable: steer `go` for a step of `dt` seconds. Does
    // nothing here.
    virtual void update(GO* go, float dt);

    // The one Steering every brain's update uses in turn.
    static Steering steering;
};

ZOVERRIDES(Brain, Object)
    ZOVERRIDE2(6, update, GO*, float)
ZOVERRIDES_END

class SeekBrain : public Brain {
    ZREFLECTED
    Vector_ tgt{0.0f, 0.0f};
    void update(GO* go, float dt) override;
};

class VelocityBrain : public Brain {
    ZREFLECTED
    Vector_ tgt_vel{0.0f, 0.0f};
    void update(GO* go, float dt) override;
};

// Does nothing at all while it has no target or its target is gone.
class PursuitBrain : public Brain {
    ZREFLECTED
    Ref<GOHandle> tgt;

    GOHandle* get_tgt() const { return tgt.get(); }
    void set_tgt(GOHandle* h) { tgt.reset(h); }
    void update(GO* go, float dt) override;
};

class ArrivalBrain : public Brain {
    ZREFLECTED
    Vector_ tgt{0.0f, 0.0f};
    float slowing_distance = 0.0f;
    void update(GO* go, float dt) override;
};

// Follows the waypoints of a path in increasing order (the tile centres of
// its steps); `max_offset` is both the waypoint radius and the slowing
// distance. On the last waypoint, while its game object moves slower than
// 1 pixel per second, it sends the game object a message of kind 4 every
// update. With no path it does nothing.
class FollowPathBrain : public Brain {
    ZREFLECTED
    Ref<PathInstance> path;
    float max_offset = 5.0f;

    ~FollowPathBrain() override;
    Path* get_path() const;
    // A fresh instance on `p`, starting at its first step; nil clears.
    void set_path(Path* p);
    void update(GO* go, float dt) override;
};

// Message kind a FollowPathBrain sends when it has come to rest at the end
// of its path.
constexpr int PATH_END_MESSAGE = 4;

class CBrain : public Component {
    ZREFLECTED
    Ref<Brain> brain;

    explicit CBrain(GO* go);
    Brain* get_brain() const { return brain.get(); }
    void set_brain(Brain* b) { brain.reset(b); }
    void update(float dt) override;
};
