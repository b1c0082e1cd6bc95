// CLeftAndRight: bounds kept for scripts; no behaviour of its own.
#include "components/left_and_right.h"

#include "world/gameobject.h"

CLeftAndRight::CLeftAndRight(GO* owner) : Component(owner, PRIORITY_NORMAL) {}

void CLeftAndRight::update(float) {
    Vector_ p, v;
    go->pos(&p);
    go->vel(&v);
}

ZCLASS(CLeftAndRight, Component)
    ZPROPERTY(minx)
    ZPROPERTY(maxx)
ZCLASS_END
