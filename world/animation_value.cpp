// The script form of skeletal animations, read through the game's loaders.
#include "world/animation_value.h"

#include "core/script_error.h"
#include "core/seam.h"
#include "script/entry.h"
#include "world/game_loaders.h"

// Null is refused here, so the loaders are asked only about non-null pointers.
bool animation_is_live(const void* animation) {
    return animation && seam<GameLoaders>().holds_animation(animation);
}

void LuaValue<Animation*>::check(lua_State* L, Animation** out, int index) {
    if (!lua_istable(L, index)) zs::type_error(L, index, "animation");
    // A raw read: a metamethod could raise a script error across this frame.
    index = lua_absindex(L, index);
    lua_pushliteral(L, "animation");
    lua_rawget(L, index);
    // Only a light userdata counts as a pointer. Any other non-nil field, such as a number or a
    // string, leaves p null, and the liveness check below then refuses it.
    void* p = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    // A table with no "animation" field (an empty table, say) reads as nil and clears the value
    // instead of raising an error.
    bool is_nil = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (is_nil) {
        *out = nullptr;
        return;
    }
    if (!animation_is_live(p)) zs::arg_error(L, index, "not an animation this game loaded");
    *out = static_cast<Animation*>(p);
}

void LuaValue<Animation*>::push(lua_State* L, const Animation* animation) {
    if (!animation) {
        lua_pushnil(L);
        return;
    }
    unsigned length = 0;
    bool looping = false;
    seam<GameLoaders>().describe_animation(animation, &length, &looping);
    lua_createtable(L, 0, 3);
    // Divided by 1000 to give the table's seconds, so a reported length of 2500 reads as 2.5.
    lua_pushnumber(L, length / 1000.0);
    lua_setfield(L, -2, "length");
    lua_pushboolean(L, looping);
    lua_setfield(L, -2, "looping");
    // The light userdata carries no constness; check hands the pointer back as a mutable
    // Animation* only after the loaders confirm they hold it.
    lua_pushlightuserdata(L, const_cast<Animation*>(animation));
    lua_setfield(L, -2, "animation");
}
