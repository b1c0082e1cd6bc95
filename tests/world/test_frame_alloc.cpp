// The frame loop allocates nothing on the heap: once a scene has settled,
// a frame with game objects, scripted components stepping coroutines,
// components exchanging messages every step, a key binding firing and a
// world coroutine allocates nothing, neither through the C++ heap nor
// through the script state's allocator. (A coroutine yield is a longjmp in
// the script run time and allocates nothing either.)
#include <gtest/gtest.h>

#include "test_parts.h"
#include "support/alloc_counting.h"
#include "support/game_test.h"

namespace {

using FrameAllocTest = GameTest;

TEST_F(FrameAllocTest, ASettledFrameAllocatesNothing) {
    start(
        "function game_init()\n"
        "  for i = 1, 50 do\n"
        "    local g = world:create_go()\n"
        "    g:body_type(2)\n"
        "    g:add_component('CScripted', {update_thread = coroutine.create(function()\n"
        "      while true do coroutine.yield() end end)})\n"
        "  end\n"
        "  world:pre_render(coroutine.create(function() while true do coroutine.yield() end end))\n"
        "  game:set_keybinding('a', function(v) last_value = v end)\n"
        "end\n");
    World* w = first_world();
    // Engine components posting a message to the next game object every step.
    GO* previous = nullptr;
    for (size_t i = w->gos.size(); i-- > 0;) {
        GO* go = w->gos.at(i);
        TestPart* part = new TestPart(go, PRIORITY_NORMAL, "p");
        part->quiet = true;
        part->post_kind = 1;
        part->post_to = previous ? previous : go;
        previous = go;
    }
    CountingLuaAlloc lua_counter(L);

    auto one_frame = [&] {
        handle_key(KeyNumber('a'), 1.0f);
        handle_key(KeyNumber('a'), 0.0f);
        frame(16);
    };
    // Settle: first steps, member caches, registry growth; a full collection
    // (which also trims the coroutines' call records), then settle again.
    for (int i = 0; i < 5; ++i) one_frame();
    lua_gc(L, LUA_GCCOLLECT, 0);
    for (int i = 0; i < 3; ++i) one_frame();

    alloc_counting = true;
    for (int i = 0; i < 20; ++i) one_frame();
    alloc_counting = false;

    std::printf("heap allocations over 20 frames: %ld C++, %ld script\n", cxx_allocations.load(),
                lua_counter.allocations);
    EXPECT_EQ(cxx_allocations.load(), 0);
    EXPECT_EQ(lua_counter.allocations, 0);
    EXPECT_EQ(number("last_value"), 0);
}

}  // namespace
