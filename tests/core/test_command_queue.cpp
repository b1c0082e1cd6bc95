// CommandQueue: oldest first whichever thread pushed, try_take never waits,
// take waits for a push from another thread.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/command_queue.h"

namespace {

// Holds the arguments of the commands run, in the order they ran. It is global because a Command's
// function gets only its void* argument.
std::vector<intptr_t> g_ran;
void record(void* arg) { g_ran.push_back(reinterpret_cast<intptr_t>(arg)); }

TEST(CommandQueue, RunsOldestFirstAndTryTakeReturnsNullWhenEmpty) {
    CommandQueue q;
    EXPECT_TRUE(q.is_empty());
    EXPECT_EQ(q.try_take(), nullptr);
    std::vector<Command> records;
    // Reserved so emplace_back never reallocates: the queue holds pointers into records, and a
    // reallocation would leave them dangling.
    records.reserve(3);
    for (intptr_t i = 1; i <= 3; ++i) {
        records.emplace_back(record, reinterpret_cast<void*>(i));
        q.push(&records.back());
    }
    EXPECT_EQ(q.count(), 3);
    g_ran.clear();
    while (Command* c = q.try_take()) c->fn(c->arg);
    EXPECT_EQ(g_ran, (std::vector<intptr_t>{1, 2, 3}));
    EXPECT_TRUE(q.is_empty());
}

TEST(CommandQueue, TakeWaitsForACommandPushedByAnotherThread) {
    CommandQueue q;
    Command late(record, reinterpret_cast<void*>(7));
    struct Arg {
        CommandQueue* q;
        Command* c;
    } arg{&q, &late};
    SDL_Thread* producer = SDL_CreateThread(
        [](void* p) -> int {
            Arg* a = static_cast<Arg*>(p);
            // The delay makes it very likely that take on the main thread is already waiting when
            // the push arrives.
            SDL_Delay(20);
            a->q->push(a->c);
            return 0;
        },
        "producer", &arg);
    EXPECT_EQ(q.take(), &late);
    // Joined before arg and late go out of scope, since the thread reads both.
    SDL_WaitThread(producer, nullptr);
    EXPECT_TRUE(q.is_empty());
}

}  // namespace
