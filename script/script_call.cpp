// Protected engine-to-script calls.
#include "script/script_call.h"

#include "core/fail.h"
#include "core/script_error.h"
#include "script/entry.h"

const char* script_error_text(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) return lua_tostring(L, index);
    // A metamethod is script code: it runs protected, and one that fails
    // leaves the plain description.
    if (const char* text = zs::protected_tostring(L, index)) return text;
    return lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, index));
}

namespace {

// The fatal report of a failed script call: the message with the traceback
// the protected call's handler kept, or the message alone when there is none.
[[noreturn]] void stop(const ScriptError& e, const char* prefix) {
    fail_exit("%s%s", prefix, e.traceback()[0] ? e.traceback() : e.what());
}

}  // namespace

void script_call(lua_State* L, int nargs, int nresults, const char* prefix) {
    try {
        zs::call_protected(L, nargs, nresults);
    } catch (const ScriptError& e) {
        stop(e, prefix);
    }
}

void script_protect(void (*fn)(void*), void* arg, const char* prefix) {
    // Engine code below calls scripts only through protected calls, which
    // turn a failure into a ScriptError carrying the script's message and
    // traceback; it unwinds the engine's frames up to here.
    try {
        fn(arg);
    } catch (const ScriptError& e) {
        stop(e, prefix);
    }
}
