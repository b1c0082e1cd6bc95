// Protected engine-to-script calls.
#include "script/script_call.h"

#include "core/fail.h"
#include "core/script_error.h"

const char* script_error_text(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER)
        return lua_tostring(L, index);
    if (luaL_callmeta(L, index, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
        return lua_tostring(L, -1);
    return lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, index));
}

int script_traceback(lua_State* L) {
    const char* message = script_error_text(L, 1);
    luaL_traceback(L, L, message, 1);
    return 1;
}

void script_call(lua_State* L, int nargs, int nresults, const char* prefix) {
    int handler = lua_gettop(L) - nargs;
    lua_pushcfunction(L, script_traceback);
    lua_insert(L, handler);
    int status = lua_pcall(L, nargs, nresults, handler);
    if (status != LUA_OK) fail_exit("%s%s", prefix, script_error_text(L, -1));
    lua_remove(L, handler);
}

void script_protect(lua_State*, void (*fn)(void*), void* arg, const char* prefix) {
    // Engine code below calls scripts only through protected calls, which
    // turn a failure into a ScriptError carrying the script's message and
    // traceback; it unwinds the engine's frames up to here.
    try {
        fn(arg);
    } catch (const ScriptError& e) {
        fail_exit("%s%s", prefix, e.traceback()[0] ? e.traceback() : e.what());
    }
}
