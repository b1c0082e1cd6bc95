// The script form of a skeletal animation (an animation of an entity the
// game loaded through its loaders, world/game_loaders.h): a table with
// "length" (seconds), "looping" (boolean) and "animation" (a light userdata
// of the record). A null animation reads as nil. Writing takes a table ("animation
// expected, got ..." otherwise) and only its "animation" field, which
// must be an animation of an entity the game loaded; a table without one
// (an empty table) clears the value.
#pragma once

#include "script/script_type.h"
#include "script/value.h"

class Animation;

// True when `animation` is an animation the installed loaders hold.
bool animation_is_live(const void* animation);

template <>
struct zs::ScriptType<Animation*> {
    static const char* name() { return "animation"; }
};
template <>
struct LuaValue<Animation*> {
    static void check(lua_State* L, Animation** out, int index);
    static void push(lua_State* L, const Animation* animation);
};
