// Drawing allocates nothing on the heap: once a scene has settled, a frame
// in which sprites, tinted sprites and test rectangles are built, put on two
// cameras' lists, handed over and drawn, while a script moves the sprites,
// allocates nothing through the C++ heap or the script state's allocator.
// Counted: operator new (engine and test code) and the script allocator.
// Not counted: the GL driver's own C allocations, which belong to it.
#include "support/gl_game_test.h"
#include "support/alloc_counting.h"

namespace {

using DrawingAllocTest = GLGameTest;

TEST_F(DrawingAllocTest, ASettledDrawingFrameAllocatesNothing) {
    write_png("dot", 8, 8, {200, 100, 50});
    start(
        "function game_init()\n"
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
    for (DLLNode_* n = r->free_arenas.head; n; n = n->next)
        total += stack_allocator_capacity(stack_allocator_from_node(n));
    return total;
}

// A frame of 16,000 sprites (72 bytes each) needs more than the frame
// arena's first 1 MiB. The first frames grow the arena; a settled frame
// takes nothing more from the heap, the arena included.
TEST_F(DrawingAllocTest, AFrameBeyondTheArenasFirstBlockSettlesToo) {
    write_png("dot", 8, 8, {200, 100, 50});
    start(
        "function game_init()\n"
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

// A lit tile room: a drawn tile map, a gradient, and a light a script
// recomputes every frame from the map's walls into a mesh that a CMesh
// draws. Once the mesh's arrays have grown to their size, a frame takes
// nothing from the heap.
TEST_F(DrawingAllocTest, ALitTileRoomRecomputedEveryFrameAllocatesNothing) {
    write_png("floor", 16, 16, {90, 80, 70});
    {
        // 12 x 8 tiles of 16 pixels from resources/floor, a wall block in the middle.
        std::vector<uint8_t> b;
        auto put16 = [&b](unsigned v) {
            b.push_back(uint8_t(v >> 8));
            b.push_back(uint8_t(v));
        };
        for (unsigned v : {12u, 8u, 16u, 16u, 2u}) put16(v);
        auto field = [&b](const std::string& text) {
            for (size_t i = 0; i < 32; ++i) b.push_back(i < text.size() ? uint8_t(text[i]) : 0);
        };
        field("resources/floor");
        field("floor");
        put16(2);
        field("");
        field("");
        put16(1);
        for (int i = 0; i < 96; ++i)
            put16((i % 12 >= 5 && i % 12 <= 6 && i / 12 >= 3 && i / 12 <= 4) ? 1 : 0);
        std::ofstream(dir / "resources" / "room.map", std::ios::binary)
            .write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    start(
        "function game_init()\n"
        "  local go = world:create_go()\n"
        "  go:pos({100, 100})\n"
        "  local draw = go:add_component('CDrawTilemap', {map_filename = 'resources/room.map'})\n"
        "  local walls = game:create_object('Walls')\n"
        "  draw:map():get_walls(walls)\n"
        "  local light = game:create_object('LightCaster')\n"
        "  light:max_angle_step(0.2)\n"
        "  local lit = game:create_object('Mesh')\n"
        "  go:add_component('CMesh', {mesh = lit})\n"
        "  go:add_component('CGradientScreenRect', {entry = game:atlas_entry('resources/floor', 'floor'),\n"
        "    bl_p = {400, 100}, br_p = {500, 100}, tr_p = {500, 200}, tl_p = {400, 200}})\n"
        "  local at = {0, 0}\n"
        "  world:pre_render(coroutine.create(function()\n"
        "    local t = 0\n"
        "    while true do\n"
        "      t = t + 1\n"
        "      at[1] = 20 + (t * 7) % 50\n"
        "      at[2] = 20 + (t * 3) % 20\n"
        "      lit:clear()\n"
        "      light:compute_light_mesh(lit, walls, at)\n"
        "      coroutine.yield()\n"
        "    end\n"
        "  end))\n"
        "end\n");
    CountingLuaAlloc lua_counter(L);
    for (int i = 0; i < 100; ++i) frame(16);  // every light position once: the mesh has grown
    lua_gc(L, LUA_GCCOLLECT, 0);
    for (int i = 0; i < 3; ++i) frame(16);

    cxx_allocations = 0;
    alloc_counting = true;
    for (int i = 0; i < 20; ++i) frame(16);
    alloc_counting = false;
    EXPECT_EQ(cxx_allocations.load(), 0);
    EXPECT_EQ(lua_counter.allocations, 0);
    EXPECT_NE(rgb_at(104, 104), kBackground) << "the room is drawn";
}

}  // namespace
