// LuaThread: a script coroutine held by the engine and stepped from engine
// code (scripted components, the world's and the cameras' render-time
// coroutines; world/step_thread.h starts them with their game object and
// component). The coroutine is kept alive by a registry reference.
//
// States: empty (thread null) -> set (started 0) -> running (started 1,
// yielded between steps) -> empty again when it finishes or is replaced.
// A finished or released coroutine is never resumed again.
//
// Script form: the coroutine itself. Storing one into a LuaThread property
// releases the previous coroutine's reference, takes one on the new
// coroutine and marks it not started; any other value raises
// "coroutine expected, got ..." and changes nothing.
#pragma once

#include "lua.hpp"
#include "script/value.h"
#include "script/script_type.h"

struct LuaThread {
    lua_State* thread = nullptr;  // null when none is set or it has finished
    lua_State* main = nullptr;    // the script state's main thread, once set
    int ref = -1;                 // registry reference; -1 when none
    int started = 0;              // 0 until the first step
};

// One step: a first step resumes the coroutine with the values
// push_start(coroutine, arg) pushes onto it (it returns how many) up to its
// first yield and then at once a second time; later steps resume it once
// with no values. A coroutine that finishes is released; one that fails
// stops the program with "lua thread failed: %s" (the error text and the
// coroutine's traceback). Stepping one that is running (a script asked for
// the step from inside it) is a script error.
using PushStart = int (*)(lua_State* co, void* arg);
void step_thread_with(LuaThread* t, PushStart push_start, void* arg);

// Resumes with the `nargs` values on top of the coroutine's stack; returns
// LUA_OK (finished) or LUA_YIELD, with the coroutine's stack emptied.
// Errors stop the program as above.
int resume(LuaThread* t, int nargs);

// Drops the registry reference; the thread becomes empty.
void free_thread(LuaThread* t);

template <>
struct zs::ScriptType<LuaThread> {
    static const char* name() { return "coroutine"; }
};
template <>
struct LuaValue<LuaThread> {
    static void check(lua_State* L, LuaThread* out, int index);
    static void push(lua_State* L, const LuaThread& value);
};
