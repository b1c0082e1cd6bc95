// CTimer: counts its game object's update time down and, when it runs out,
// sends the game object a message of kind `kind` with no content and
// deletes itself. One made with the default time fires on its first update;
// a script that keeps raising `time_remaining` keeps it from firing.
#pragma once

#include "world/component.h"

class CTimer : public Component {
    ZREFLECTED
    float time_remaining = 0.0f;  // seconds
    int kind = 1;                 // kind of the message sent

    explicit CTimer(GO* go);
    void update(float dt) override;
};
