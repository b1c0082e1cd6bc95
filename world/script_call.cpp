// Protected engine-to-script calls.
#include "world/script_call.h"

#include "core/fail.h"

// Returns a printable text for the error value at `index`. Strings and numbers are returned as
// they are. Otherwise it uses the value's `__tostring` result when that is a string, or else a
// pushed note naming the value's type. The last two cases can leave extra values above the error.
const char* script_error_text(lua_State* L, int index) {
    // An absolute index stays correct after `luaL_callmeta` pushes its result.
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
    // This is the called function's slot, just below the `nargs` arguments. For example, with top
    // 5 and nargs 2, the function is at 3; inserting the handler there moves the function to 4.
    int handler = lua_gettop(L) - nargs;
    lua_pushcfunction(L, script_traceback);
    lua_insert(L, handler);
    int status = lua_pcall(L, nargs, nresults, handler);
    // `script_traceback` has already turned the error into a traceback, and a failed call never
    // returns from here.
    if (status != LUA_OK) fail_exit("%s%s", prefix, script_error_text(L, -1));
    // On success only the `nresults` results remain where the function was.
    lua_remove(L, handler);
}

namespace {
struct Protected {
    void (*fn)(void*);
    void* arg;
};

int run_protected(lua_State* L) {
    Protected* p = static_cast<Protected*>(lua_touserdata(L, 1));
    // The pointer is popped so that `fn` starts on an empty stack.
    lua_pop(L, 1);
    p->fn(p->arg);
    return 0;
}
}  // namespace

// `p` lives in this frame, and the light userdata pointing at it is only used inside
// `script_call`, which finishes before this returns.
void script_protect(lua_State* L, void (*fn)(void*), void* arg, const char* prefix) {
    Protected p{fn, arg};
    lua_pushcfunction(L, run_protected);
    lua_pushlightuserdata(L, &p);
    script_call(L, 1, 0, prefix);
}
