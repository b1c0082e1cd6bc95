// ThreadEvent: a resettable broadcast event. notify() releases every waiter
// that was waiting before it, even when reset() follows at once, because a
// waiter also wakes when the notify count moves.
#pragma once

struct SDL_mutex;
struct SDL_cond;

class ThreadEvent {
public:
    SDL_mutex* mutex;
    SDL_cond* cond;
    unsigned char fired = 0;
    int count = 0;

    ThreadEvent();
    ~ThreadEvent();
    ThreadEvent(const ThreadEvent&) = delete;
    ThreadEvent& operator=(const ThreadEvent&) = delete;

    void notify();
    void reset();
    bool has_fired();
    void wait();
};
