// Stepping an engine-held coroutine (script/luathread.h) that belongs to a
// game object: its first step hands the coroutine the game object's handle
// and the component that holds it.
#pragma once

#include "script/luathread.h"

class GO;
class Component;

// One step of t (script/luathread.h: step_thread_with), starting the
// coroutine with (game object handle, component); either may be null (the
// world's own coroutines), which the script sees as nil.
void step_thread(LuaThread* t, GO* go, Component* component);
