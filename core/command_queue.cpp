// CommandQueue: a list guarded by one mutex, with a condition for take().
#include "core/command_queue.h"

#include <SDL.h>

#include "core/memlib.h"

CommandQueue::CommandQueue() : mutex_(SDL_CreateMutex()), cond_(SDL_CreateCond()) {}

CommandQueue::~CommandQueue() {
    SDL_DestroyCond(cond_);
    SDL_DestroyMutex(mutex_);
}

void CommandQueue::push(Command* command) {
    SDL_LockMutex(mutex_);
    // New commands go in at the head and take() removes from the tail, so commands come out oldest
    // first.
    list_.add_head_node(&command->node);
    SDL_CondSignal(cond_);
    SDL_UnlockMutex(mutex_);
}

Command* CommandQueue::try_take() {
    SDL_LockMutex(mutex_);
    // The cast holds because `node` is Command's first member; an empty list gives null.
    Command* command = reinterpret_cast<Command*>(list_.remove_tail_node());
    SDL_UnlockMutex(mutex_);
    return command;
}

Command* CommandQueue::take() {
    SDL_LockMutex(mutex_);
    while (list_.is_empty()) SDL_CondWait(cond_, mutex_);
    // The loop above re-checks emptiness after every wake, because SDL_CondWait drops the lock
    // while waiting and a wake can come without a push.
    Command* command = reinterpret_cast<Command*>(list_.remove_tail_node());
    SDL_UnlockMutex(mutex_);
    return command;
}

// Goes through count(), so it takes the lock too; the answer can be stale once the lock is
// released.
bool CommandQueue::is_empty() const { return count() == 0; }

int CommandQueue::count() const {
    SDL_LockMutex(mutex_);
    int n = list_.count();
    SDL_UnlockMutex(mutex_);
    return n;
}

// The pool does no locking of its own, so it uses the same mutex as push and take.
void* CommandQueue::alloc_record(FixedAllocator* pool) {
    SDL_LockMutex(mutex_);
    void* record = pool->alloc();
    SDL_UnlockMutex(mutex_);
    return record;
}

void CommandQueue::free_record(FixedAllocator* pool, void* record) {
    SDL_LockMutex(mutex_);
    pool->free(record);
    SDL_UnlockMutex(mutex_);
}
