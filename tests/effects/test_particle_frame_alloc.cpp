// A settled particle frame allocates nothing on the heap: systems whose
// particles are born, move, fade and die every frame, drawn by all three
// renderers, while the frame records come from the renderer's arena.
// Counted: operator new (engine and test code) and the script allocator.
// Not counted: the GL driver's own C allocations, which belong to it.
#include "anim_writer.h"
#include "atlas_writer.h"
#include "core/seam.h"
#include "world/game_loaders.h"
#include "effects/spriter.h"
#include "particle_fixture.h"
#include "support/alloc_counting.h"

namespace {

using ParticleFrameAlloc = ParticleGameTest;

TEST_F(ParticleFrameAlloc, ASettledParticleFrameAllocatesNothing) {
    write_png("dot", 4, 4, {255, 255, 255});
    start(
        "function game_init()\n"
        "  local dot = game:atlas_entry('resources/dot', 'dot')\n"
        "  local function system(x, renderer)\n"
        "    local go = world:create_go() go:gravity_scale(0) go:pos({x, 360})\n"
        "    go:add_component('CParticleSystem', {def = {n = 500,\n"
        "      renderer = {name = renderer, params = {entry = dot}},\n"
        "      activator = {name = 'PSConstantRateActivator', params = {rate = 400}},\n"
        "      components = {\n"
        "        {name = 'PSBoxInitializer', params = {initial = {-5, -5, 5, 5}, refresh = {-5, -5, 5, 5},\n"
        "                                              minv = {-40, 20}, maxv = {40, 90}}},\n"
        "        {name = 'PSTimeInitializer', params = {min_life = 0.5, max_life = 1.2}},\n"
        "        {name = 'PSRandColorInitializer'},\n"
        "        {name = 'PSConstantAccelerationUpdater', params = {acc = {0, -30}}},\n"
        "        {name = 'PSTimeAlphaUpdater', params = {time_constant = 0.4, max_scale = 3}},\n"
        "        {name = 'PSFireColorUpdater', params = {max_life = 1.2}},\n"
        "        {name = 'PSBoxTerminator', params = {rect = {-200, -200, 200, 200}}},\n"
        "        {name = 'PSTimeTerminator'}}}})\n"
        "  end\n"
        "  system(300, 'P_ESSystemRenderer')\n"
        "  system(640, 'P_ES2SystemRenderer')\n"
        "  system(980, 'PSC_E2SystemRenderer')\n"
        "end\n");
    CountingLuaAlloc lua_counter(L);
    for (int i = 0; i < 40; ++i) frame(16);
    lua_gc(L, LUA_GCCOLLECT, 0);
    for (int i = 0; i < 5; ++i) frame(16);

    alloc_counting = true;
    for (int i = 0; i < 20; ++i) frame(16);
    alloc_counting = false;
    std::printf("heap allocations over 20 particle frames: %ld C++, %ld script\n", cxx_allocations.load(),
                lua_counter.allocations);
    EXPECT_EQ(cxx_allocations.load(), 0);
    EXPECT_EQ(lua_counter.allocations, 0);
    // Particles were drawn: something other than the background near each system.
    for (int cx : {300, 640, 980}) {
        bool drawn = false;
        for (int y = 300; y < 560 && !drawn; y += 2)
            for (int x = cx - 60; x < cx + 60 && !drawn; x += 2) drawn = rgb_at(x, y) != kBackground;
        EXPECT_TRUE(drawn) << "system at x = " << cx;
    }
}

// The same for text and skeletal figures: glyphs, poses and their frame
// records come from the frame arena.
TEST_F(ParticleFrameAlloc, SettledFramesOfFiguresAndTextAllocateNothing) {
    spriter_install_loader();
    ASSERT_TRUE(write_test_atlas((dir / "resources" / "parts").string(), 32, 16,
                                 {{"g1", 0, 0, 8, 10, 255, 255, 255}, {"g2", 10, 0, 6, 10, 255, 255, 255}}));
    KeyDef bone0{"", 0, 0, 0, 1, 1, 20, 0, 1}, bone1{"", 1.5f, 0, 0, 1, 1, 20, 0, 1};
    KeyDef arm{"g1", 0.3f, 0, 1, 1, 1, 10, 0, 0};
    write_bytes((dir / "resources" / "arm.anim").string(),
                encode_animations({AnimDef{"swing",
                                           1000,
                                           1,
                                           {{0, {{1, 0, 0}}, {{0, 0, -1}}}, {500, {{1, 1, 0}}, {{0, 1, -1}}}},
                                           {{bone0, bone1}, {arm, arm}}}}));
    start(
        "function game_init()\n"
        "  local swing = game:animation('resources/arm.anim', 'resources/parts', 'swing')\n"
        "  local font = game:create_object('Font')\n"
        "  font:load(game:atlas('resources/parts'), 'g', 'AB')\n"
        "  for i = 1, 20 do\n"
        "    local go = world:create_go()\n"
        "    go:gravity_scale(0)\n"
        "    go:pos({40 * i, 200})\n"
        "    go:add_component('CSpriterSprite', {animation = swing, current_time = i / 7})\n"
        "    go:add_component('CDrawText', {font = font, message = 'AB A#~0.5B\\nBA', offset = {0, 60}})\n"
        "  end\n"
        "end\n");
    CountingLuaAlloc lua_counter(L);
    for (int i = 0; i < 10; ++i) frame(16);
    lua_gc(L, LUA_GCCOLLECT, 0);
    frame(16);
    alloc_counting = true;
    for (int i = 0; i < 10; ++i) frame(16);
    alloc_counting = false;
    EXPECT_EQ(cxx_allocations.load(), 0);
    EXPECT_EQ(lua_counter.allocations, 0);
    EXPECT_NE(rgb_at(804, 265), kBackground);  // the last figure's text, drawn
    // The game frees its entities through the loader: before it goes.
    r->begin_frame();
    delete g;
    r->end_frame();
    g = nullptr;
    game = nullptr;
    seam_install<GameLoaders>(nullptr);
}

}  // namespace
