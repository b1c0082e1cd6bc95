// Drawing allocates nothing on the heap: once a scene has settled, a frame
// in which sprites, tinted sprites and test rectangles are built, put on two
// cameras' lists, handed over and drawn, while a script moves the sprites,
// allocates nothing through the C++ heap or the script state's allocator.
// Counted: operator new (engine and test code) and the script allocator.
// Not counted: the GL driver's own C allocations, which belong to it.
#include "component_fixture.h"
#include "support/alloc_counting.h"

namespace {

using DrawingAllocTest = ComponentTest;

TEST_F(DrawingAllocTest, ASettledDrawingFrameAllocatesNothing) {
    write_png("dot", 8, 8, {200, 100, 50});
    start("function game_init()\n"
          "  local dot = game:atlas_entry('resources/dot', 'dot')\n"
          "  local gos = {}\n"
          "  for i = 1, 100 do\n"
          "    local go = world:create_go()\n"
          "    go:add_component('CStaticSprite', {entry = dot, layer = i % 7})\n"
          "    go:add_component('CColoredSprite', {entry = dot, w = 12, h = 6, color = {1, 0, 0, 1}})\n"
          "    go:add_component('CTestDisplay', {layer = 6})\n"
          "    gos[i] = go\n"
          "  end\n"
          "  local second = world:create_go():add_component('Camera')\n"
          "  second:viewport({0, 0, 640, 360})\n"
          "  local p = {0, 0}\n"
          "  world:pre_render(coroutine.create(function()\n"
          "    local t = 0\n"
          "    while true do\n"
          "      t = t + 1\n"
          "      for i, go in ipairs(gos) do\n"
          "        p[1] = (i * 13 + t) % 1280\n"
          "        p[2] = (i * 7) % 720\n"
          "        go:pos(p)\n"
          "      end\n"
          "      coroutine.yield()\n"
          "    end\n"
          "  end))\n"
          "end\n");
    CountingLuaAlloc lua_counter(L);
    // Settle: components initialised, programs built, member caches filled;
    // a full collection, then settle again.
    for (int i = 0; i < 5; ++i) frame(16);
    lua_gc(L, LUA_GCCOLLECT, 0);
    for (int i = 0; i < 3; ++i) frame(16);

    alloc_counting = true;
    for (int i = 0; i < 20; ++i) frame(16);
    alloc_counting = false;
    std::printf("heap allocations over 20 drawing frames: %ld C++, %ld script\n", cxx_allocations.load(),
                lua_counter.allocations);
    EXPECT_EQ(cxx_allocations.load(), 0);
    EXPECT_EQ(lua_counter.allocations, 0);
    // Something was drawn: a sprite of the last frame is on screen somewhere
    // in the row of game object 1 (y = 7).
    bool drawn = false;
    for (int x = 0; x < 1280 && !drawn; ++x) drawn = rgb_at(x, 7) != kBackground;
    EXPECT_TRUE(drawn);
}

// Bytes the renderer's frame arenas hold, over all their blocks (between
// frames every frame arena is on the free list).
size_t frame_arena_capacity(Renderer* r) {
    size_t total = 0;
    for (DLLNode_* n = r->free_arenas.head; n; n = n->next) total += stack_allocator_capacity(stack_allocator_from_node(n));
    return total;
}

// A frame of 16,000 sprites (72 bytes each) needs more than the frame
// arena's first 1 MiB. The first frames grow the arena; a settled frame
// takes nothing more from the heap, the arena included.
TEST_F(DrawingAllocTest, AFrameBeyondTheArenasFirstBlockSettlesToo) {
    write_png("dot", 8, 8, {200, 100, 50});
    start("function game_init()\n"
          "  local dot = game:atlas_entry('resources/dot', 'dot')\n"
          "  for i = 1, 160 do\n"
          "    local go = world:create_go()\n"
          "    go:pos({(i * 37) % 1280, (i * 11) % 720})\n"
          "    for k = 1, 100 do go:add_component('CStaticSprite', {entry = dot}) end\n"
          "  end\n"
          "end\n");
    CountingLuaAlloc lua_counter(L);
    for (int i = 0; i < 5; ++i) frame(16);
    lua_gc(L, LUA_GCCOLLECT, 0);
    for (int i = 0; i < 3; ++i) frame(16);
    const size_t grown = frame_arena_capacity(r);
    EXPECT_GT(grown, size_t(1) << 20) << "the frame needed more than the first block";

    cxx_allocations = 0;
    alloc_counting = true;
    for (int i = 0; i < 10; ++i) frame(16);
    alloc_counting = false;
    EXPECT_EQ(cxx_allocations.load(), 0);
    EXPECT_EQ(lua_counter.allocations, 0);
    EXPECT_EQ(frame_arena_capacity(r), grown) << "the grown arena is reused as it is";
    // The last sprite drawn is on screen: game object 160's place.
    EXPECT_PIXEL(160 * 37 % 1280, 160 * 11 % 720, (Rgb{200, 100, 50}));
}

}  // namespace
