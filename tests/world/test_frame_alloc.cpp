// The frame loop allocates nothing on the heap: once a scene has settled,
// a frame with game objects, scripted components stepping coroutines,
// components exchanging messages every step, a key binding firing and a
// world coroutine allocates nothing, neither through the C++ heap nor
// through the script state's allocator. Not counted: the script run time
// is built as C++, so each coroutine yield unwinds as a C++ exception whose
// object the C++ runtime takes from malloc; that belongs to the run time,
// not to the engine's frame loop.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "test_parts.h"
#include "world_fixture.h"

// The replacements below pair malloc with free, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> counting{false};
std::atomic<long> cxx_allocations{0};
}  // namespace

// Counting replacements of the global allocation functions (this test
// binary only).
void* operator new(std::size_t n) {
    if (counting) ++cxx_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct CountingLuaAlloc {
    lua_Alloc inner;
    void* inner_ud;
    long allocations = 0;
    static void* alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
        auto* self = static_cast<CountingLuaAlloc*>(ud);
        // A new block, or a block that grows.
        if (counting && nsize > 0 && (!ptr || nsize > osize)) ++self->allocations;
        return self->inner(self->inner_ud, ptr, osize, nsize);
    }
};

using FrameAllocTest = GameTest;

TEST_F(FrameAllocTest, ASettledFrameAllocatesNothing) {
    start("function game_init()\n"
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
    for (DLLNode_* n = w->gos.head; n; n = n->next) {
        GO* go = Link_<GO>::of(n);
        TestPart* part = new TestPart(go, PRIORITY_NORMAL, "p");
        part->quiet = true;
        part->post_kind = 1;
        part->post_to = previous ? previous : go;
        previous = go;
    }
    CountingLuaAlloc lua_counter;
    lua_counter.inner = lua_getallocf(L, &lua_counter.inner_ud);
    lua_setallocf(L, &CountingLuaAlloc::alloc, &lua_counter);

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

    counting = true;
    for (int i = 0; i < 20; ++i) one_frame();
    counting = false;

    lua_setallocf(L, lua_counter.inner, lua_counter.inner_ud);
    std::printf("heap allocations over 20 frames: %ld C++, %ld script\n", cxx_allocations.load(),
                lua_counter.allocations);
    EXPECT_EQ(cxx_allocations.load(), 0);
    EXPECT_EQ(lua_counter.allocations, 0);
    EXPECT_EQ(number("last_value"), 0);
}

}  // namespace
