// CScripted: update and message coroutines as a component.
#include "world/scripted.h"

#include <cstdio>

#include "world/gameobject.h"

CScripted::CScripted(GO* owner) : Component(owner, PRIORITY_NORMAL) {}

// Both coroutines are released with the component, whether or not they had finished.
CScripted::~CScripted() {
    free_thread(&update_thread);
    free_thread(&message_thread);
}

void CScripted::init() {
    // With neither coroutine set, the component only flags itself. The world's update pass then
    // deletes it instead of calling `update`, in that same step.
    if (!update_thread.thread && !message_thread.thread) {
        fputs("CScripted initialized with no attached script\n", stdout);
        fflush(stdout);
        delete_me = 1;
        return;
    }
    // The first resume of each coroutine receives (game object handle, component), through
    // `step_thread`.
    step_thread(&update_thread, go, this);
    step_thread(&message_thread, go, this);
}

void CScripted::update(float) {
    // The counter is tested before it is incremented, so the very first update resumes the
    // coroutine. With `frame_skip` 3, the counts 0, 3, 6 … resume it, and 1, 2, 4, 5 do not.
    int n = current_frame;
    current_frame = n + 1;
    // frame_skip is kept at 1 or more by its setter; engine code writing
    // the field directly gets the same floor here.
    int skip = frame_skip < 1 ? 1 : frame_skip;
    if (n % skip == 0) step_thread(&update_thread, go, this);
    // A finished coroutine reads as nil, so once both are gone the component flags itself and is
    // deleted on the world's next update pass.
    if (!update_thread.thread && !message_thread.thread) delete_me = 1;
}

void CScripted::warm() const {
    // The coroutine's state spans a few cache lines; resuming reads them all.
    const char* state = reinterpret_cast<const char*>(update_thread.thread);
    // A finished or never-set update coroutine has nothing to fetch.
    if (!state) return;
    // This fetches four 64-byte lines from the start of the thread's state. `prefetch_object` is
    // only a hint, so this cannot change the program's meaning.
    for (int line = 0; line < 4; ++line) prefetch_object(state + 64 * line);
}

// The world calls this from `deliver_messages` after moving the inbox into `messages`, so the
// coroutine sees this round's messages.
void CScripted::messages_received() { step_thread(&message_thread, go, this); }

ZCLASS(CScripted, Component,
       "Behaviour written as two coroutines: one resumed on update steps, one when messages "
       "arrive. When the component is initialised, each is resumed with (game object, component) "
       "and runs to its second yield. The component deletes itself once both have finished; one "
       "added with neither prints a notice and is deleted in that same update step.")
    ZPROPERTY(update_thread,
              "The coroutine resumed on every `frame_skip`-th update step (5 ms "
              "steps, not drawn frames), with no values from its second resume "
              "on; reads nil once it finished.")
    ZPROPERTY(message_thread,
              "The coroutine resumed, with no values, each time messages arrive "
              "for its game object; read them with `go:has_message(kind)`. Reads "
              "nil once it finished.")
    ZGETSET(frame_skip, get_frame_skip, set_frame_skip,
            "Resume `update_thread` on every this-many-th update step; 1 (every step) at first, "
            "values below 1 are stored as 1.")
    ZPROPERTY(current_frame,
              "Update steps the component has seen; `update_thread` runs when it "
              "is a multiple of `frame_skip` (counted before the step).")
ZCLASS_END
