// CScripted: update and message coroutines as a component.
#include "world/scripted.h"

#include <cstdio>

#include "world/gameobject.h"

CScripted::CScripted(GO* owner) : Component(owner, PRIORITY_NORMAL) {}

CScripted::~CScripted() {
    free_thread(&update_thread);
    free_thread(&message_thread);
}

void CScripted::init() {
    if (!update_thread.thread && !message_thread.thread) {
        fputs("CScripted initialized with no attached script\n", stdout);
        fflush(stdout);
        delete_me = 1;
        return;
    }
    step_thread(&update_thread, go, this);
    step_thread(&message_thread, go, this);
}

void CScripted::update(float) {
    int n = current_frame;
    current_frame = n + 1;
    // frame_skip is kept at 1 or more by its setter; engine code writing
    // the field directly gets the same floor here.
    int skip = frame_skip < 1 ? 1 : frame_skip;
    if (n % skip == 0) step_thread(&update_thread, go, this);
    if (!update_thread.thread && !message_thread.thread) delete_me = 1;
}

void CScripted::warm() const {
    // The coroutine's state spans a few cache lines; resuming reads them all.
    const char* state = reinterpret_cast<const char*>(update_thread.thread);
    if (!state) return;
    for (int line = 0; line < 4; ++line) prefetch_object(state + 64 * line);
}

void CScripted::messages_received() { step_thread(&message_thread, go, this); }

ZCLASS(CScripted, Component)
    ZPROPERTY(update_thread)
    ZPROPERTY(message_thread)
    ZGETSET(frame_skip, get_frame_skip, set_frame_skip)
    ZPROPERTY(current_frame)
ZCLASS_END
