// CommandQueue: the engine's one queue of deferred calls. A command is a
// function and its argument; any thread may add one, and the one thread
// that drains the queue runs them oldest first. The renderer's frame
// commands go through one (drained by the render side, which waits for
// more), and so do the game's input commands (drained, without waiting, at
// the start of every game update).
//
// The queue links records it does not own: whoever pushes a Command keeps
// its memory alive until the command has been taken (the renderer's come
// from the frame arena, the game's from its command pool). A pool that
// feeds a queue from several threads is used only through alloc_record and
// free_record, which hold the queue's lock.
#pragma once

#include "core/listlib.h"

struct SDL_mutex;
struct SDL_cond;
class FixedAllocator;

using CommandFn = void (*)(void*);

struct Command {
    DLLNode_ node;  // first: a node pointer is the record pointer
    CommandFn fn;
    void* arg;
    Command(CommandFn f, void* a) : node(), fn(f), arg(a) {}
};

class CommandQueue {
public:
    CommandQueue();
    ~CommandQueue();
    CommandQueue(const CommandQueue&) = delete;
    CommandQueue& operator=(const CommandQueue&) = delete;

    // Adds `command` as the newest; wakes a thread waiting in take(). Any thread.
    void push(Command* command);
    // Unlinks and returns the oldest command, or null when there is none.
    Command* try_take();
    // Unlinks and returns the oldest command, waiting while there is none.
    Command* take();

    bool is_empty() const;
    int count() const;

    // A record from `pool`, or back to it, under the queue's lock: the
    // pushing threads and the draining one share the pool.
    void* alloc_record(FixedAllocator* pool);
    void free_record(FixedAllocator* pool, void* record);

private:
    SimpleDLL list_;  // newest at the head
    SDL_mutex* mutex_;
    SDL_cond* cond_;  // signalled by push
};
