// CLeftAndRight: a placeholder that holds two horizontal bounds for scripts
// and does nothing with them.
#pragma once

#include "world/component.h"

class CLeftAndRight : public Component {
    ZREFLECTED
    float minx = 0.0f;
    float maxx = 0.0f;

    explicit CLeftAndRight(GO* go);
};
