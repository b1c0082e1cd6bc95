// Every call from engine code into script code goes through here: the
// start-up script's game_init, the functions bound to keys and pointers,
// and the whole of a game update, inside which the engine calls script
// overrides. The call is zs::call_protected (script/entry.h), whose message
// handler keeps the traceback; an error stops the program through
// fail_exit with the script's own message followed by the traceback
// (file:line of each frame), instead of ending it through the script run
// time's panic.
//
// Errors raised while a script is itself calling into the engine are not
// caught here: they unwind to that script, whose pcall can catch them.
#pragma once

#include "lua.hpp"

// Calls the function below `nargs` arguments on L's stack; leaves
// `nresults` results. On error: fail_exit(prefix + message + traceback).
void script_call(lua_State* L, int nargs, int nresults, const char* prefix = "");

// Runs fn(arg), engine code that calls scripts through protected calls
// (script overrides); a script error that reaches here stops the program
// the same way.
void script_protect(void (*fn)(void*), void* arg, const char* prefix = "");

// The error value at `index` on L's stack as text (a non-string value is
// described by its __tostring or by its type).
const char* script_error_text(lua_State* L, int index);
