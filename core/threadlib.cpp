/*
 * Implements ThreadEvent with one SDL mutex and one condition variable, which guard fired and
 * count together.
 */
#include "core/threadlib.h"

#include <SDL.h>

ThreadEvent::ThreadEvent() : mutex(SDL_CreateMutex()), cond(SDL_CreateCond()) {}

ThreadEvent::~ThreadEvent() {
    SDL_DestroyCond(cond);
    SDL_DestroyMutex(mutex);
}

void ThreadEvent::notify() {
    SDL_LockMutex(mutex);
    fired = 1;
    count += 1;
    SDL_CondBroadcast(cond);
    SDL_UnlockMutex(mutex);
}

void ThreadEvent::reset() {
    SDL_LockMutex(mutex);
    fired = 0;
    SDL_UnlockMutex(mutex);
}

bool ThreadEvent::has_fired() {
    SDL_LockMutex(mutex);
    bool f = fired != 0;
    SDL_UnlockMutex(mutex);
    return f;
}

void ThreadEvent::wait() {
    SDL_LockMutex(mutex);
    // The count is noted first: the waiter leaves when fired is set or when any notify has
    // happened since, so a notify followed at once by reset still releases it.
    int seen = count;
    while (!fired && count == seen) SDL_CondWait(cond, mutex);
    SDL_UnlockMutex(mutex);
}
