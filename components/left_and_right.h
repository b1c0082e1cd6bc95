// CLeftAndRight: a placeholder that holds two horizontal bounds for scripts.
// Its update looks at the game object's position and velocity and changes
// nothing.
#pragma once

#include "world/component.h"

class CLeftAndRight : public Component {
    ZREFLECTED
    float minx = 0.0f;
    float maxx = 0.0f;

    explicit CLeftAndRight(GO* go);
    void update(float dt) override;
};
