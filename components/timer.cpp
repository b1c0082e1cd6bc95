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

ZCLASS(CTimer, Component,
       "Counts down and, at zero, sends its game object one message (of kind `kind`, empty "
       "content, from the game object itself), then removes itself: "
       "`go:add_component(\"CTimer\", {time_remaining = 2})`.")
    ZPROPERTY(time_remaining,
              "Seconds of world time left (scaled by the world's `time_scale`). 0 by default, "
              "which fires on the first update; raising it before zero delays the message.")
    ZPROPERTY(kind, "The kind of the message it sends; 1 by default.")
ZCLASS_END
