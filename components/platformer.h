// CPlatformer: a platform-game character's collision shape and footing.
//
// init() puts one six-sided fixture on the body: the w x h box centred at
// `offset` (pixels) with its two lower corners cut by a chamfer of a tenth
// of the width, so the character slides over small steps. Later changes
// to the shape's settings do not rebuild it; a shape the physics library
// would refuse (w or h not positive, not finite) is not made, with a
// warning.
//
// update() finds what the body stands on: the game object of the first
// touching, non-sensor contact of that fixture whose normal points up from
// the other body into this one and whose contact point lies below the game
// object's position. When that changes (landing, leaving, stepping onto
// something else), the game object gets a message of kind 3 with no
// content. `parent` reads that game object, or nil; it is held through the
// game object's handle, so a parent deleted since reads nil.
//
// Building one makes the body dynamic.
#pragma once

#include <box2d/box2d.h>

#include "core/ref.h"
#include "core/vector.h"
#include "world/component.h"

class GOHandle;

class CPlatformer : public Component {
    ZREFLECTED
    b2Fixture* fixture = nullptr;
    Vector_ offset{0.0f, 0.0f};
    float w = 10.0f;
    float h = 10.0f;
    float density = 1.0f;
    float friction = 0.2f;

    static constexpr int kFootingMessage = 3;

    explicit CPlatformer(GO* go);
    ~CPlatformer() override;
    void init() override;
    void update(float dt) override;

    GO* parent() const;
    void set_parent(GO* go);

private:
    Ref<GOHandle> parent_;
};
