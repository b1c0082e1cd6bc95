// The script state's heap: which allocator serves it, and a state living on
// it through the churn a game puts it through.
#include <gtest/gtest.h>

#include "lua.hpp"
#include "script/entry.h"
#include "script/script_heap.h"

namespace {

TEST(ScriptHeap, IsMimallocExceptUnderAddressSanitizer) {
    // Without it every test still passes, and only a world of thousands of
    // coroutines shows the loss: say so here instead.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_STREQ(zs::script_heap_name(), "system");
#else
    EXPECT_STREQ(zs::script_heap_name(), "mimalloc");
#endif
}

TEST(ScriptHeap, AStateKeepsItsDataThroughGrowthShrinkingAndCollection) {
    lua_State* L = zs::new_state();
    luaL_openlibs(L);
    // Coroutines made and dropped in waves, tables grown past many
    // reallocations and emptied, strings built up: what survives adds up.
    const char* code =
        "local kept, total = {}, 0\n"
        "for wave = 1, 20 do\n"
        "  local cos = {}\n"
        "  for i = 1, 1000 do\n"
        "    cos[i] = coroutine.create(function(a) local b = coroutine.yield(a * 2) return a + b end)\n"
        "    local _, doubled = coroutine.resume(cos[i], i)\n"
        "    total = total + doubled\n"
        "  end\n"
        "  for i = 1, 1000, 7 do\n"
        "    local _, sum = coroutine.resume(cos[i], wave)\n"
        "    total = total + sum\n"
        "  end\n"
        "  local t = {}\n"
        "  for i = 1, 5000 do t[i] = i end\n"
        "  for i = 1, 5000 do t[i] = nil end\n"
        "  kept[wave] = string.rep(tostring(wave), 300)\n"
        "  collectgarbage()\n"
        "end\n"
        "return total, #table.concat(kept), kept[20]:sub(1, 4)";
    ASSERT_EQ(luaL_loadstring(L, code), LUA_OK);
    ASSERT_EQ(lua_pcall(L, 0, 3, 0), LUA_OK) << lua_tostring(L, -1);
    // 20 waves of 2 * (1 + ... + 1000), plus for the 143 resumed to the
    // end in each wave their own index and the wave's number.
    double expected = 20 * 1000.0 * 1001;
    for (int wave = 1; wave <= 20; ++wave)
        for (int i = 1; i <= 1000; i += 7) expected += i + wave;
    EXPECT_EQ(lua_tonumber(L, 1), expected);
    EXPECT_EQ(lua_tointeger(L, 2), 300 * (9 * 1 + 11 * 2));
    EXPECT_STREQ(lua_tostring(L, 3), "2020");
    lua_close(L);
}

}  // namespace
