// CScripted: a component whose behaviour is two script coroutines, one
// stepped on updates and one stepped when messages arrive. Each coroutine's
// first step receives (game object handle, component). The component
// deletes itself once both coroutines have finished (or were never set);
// one added with neither prints a notice at its initialisation and is
// deleted in that same update step.
#pragma once

#include "world/component.h"
#include "world/step_thread.h"

class CScripted : public Component {
    ZREFLECTED
    LuaThread update_thread;   // stepped on every frame_skip-th update
    LuaThread message_thread;  // stepped when messages arrive
    int frame_skip = 1;        // at least 1 (smaller values are stored as 1)
    int current_frame = 0;     // update steps seen

    explicit CScripted(GO* go);
    ~CScripted() override;

    void init() override;
    void update(float dt) override;
    void messages_received() override;
    void warm() const override;

    int get_frame_skip() const { return frame_skip; }
    void set_frame_skip(int n) { frame_skip = n < 1 ? 1 : n; }
};
