// CTimer: a countdown that ends in one message to its game object.
#include "components/timer.h"

#include "world/gameobject.h"

CTimer::CTimer(GO* owner) : Component(owner, PRIORITY_EARLY) {}

void CTimer::update(float dt) {
    time_remaining -= dt;
    if (time_remaining > 0.0f) return;
    go->send_message(go->create_message(kind, "", 0));
    // The world deletes it at its next update step, before updating it again.
    delete_me = 1;
}

ZCLASS(CTimer, Component)
    ZPROPERTY(time_remaining)
    ZPROPERTY(kind)
ZCLASS_END
