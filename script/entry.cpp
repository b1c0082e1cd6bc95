// The trampoline's error store, the throwing argument checks and protected
// calls into scripts.
#include "script/entry.h"

#include <cmath>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "script/script_call.h"
#include "script/script_heap.h"

namespace {
lua_State* g_calling_thread = nullptr;
}  // namespace

lua_State* zs_calling_thread() { return g_calling_thread; }

ScriptCallScope::ScriptCallScope(lua_State* L) : saved_(g_calling_thread) { g_calling_thread = L; }

// Restored on return and when a script error unwinds through the call.
ScriptCallScope::~ScriptCallScope() { g_calling_thread = saved_; }

namespace zs {

namespace {

// The error caught by the innermost trampoline, waiting to be raised. Only
// the script thread's own engine calls use it, and a caught error is raised
// before anything else can run on that thread.
struct Caught {
    char text[ScriptError::kTextSize];
    int value_ref;
};
thread_local Caught caught{{0}, ScriptError::kNoValue};

void set_caught(const char* text, int value_ref) {
    snprintf(caught.text, sizeof caught.text, "%s", text ? text : "");
    caught.value_ref = value_ref;
}

// Registry slot of the traceback the protected-call handler saw last.
const char traceback_key = 0;

// The message handler of every protected call into scripts: keep the error
// value as it is (a script's pcall further up must see what was raised) and
// put its text and the traceback aside for a fatal report.
int keep_traceback(lua_State* L) {
    luaL_traceback(L, L, script_error_text(L, 1), 1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &traceback_key);
    lua_settop(L, 1);
    return 1;
}

void* state_alloc(void*, void* block, size_t, size_t size) {
    if (size == 0) {
        script_heap_free(block);
        return nullptr;
    }
    void* grown = script_heap_resize(block, size);
    if (!grown) fail_exit("out of memory: the script state could not grow to hold %zu more bytes", size);
    return grown;
}

int panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    fail_exit("script run time error outside any protected call: %s", message ? message : "(no message)");
}

}  // namespace

void catch_current() noexcept {
    try {
        throw;
    } catch (const ScriptError& e) {
        set_caught(e.what(), e.value_ref);
    } catch (const std::bad_alloc&) {
        set_caught("not enough memory", ScriptError::kNoValue);
    } catch (const std::exception& e) {
        set_caught(e.what(), ScriptError::kNoValue);
    } catch (...) {
        set_caught("unknown engine error", ScriptError::kNoValue);
    }
}

void raise_caught(lua_State* L) {
    int ref = caught.value_ref;
    caught.value_ref = ScriptError::kNoValue;
    if (ref != ScriptError::kNoValue) {
        // A script's own error value, raised again unchanged.
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    } else {
        luaL_where(L, 1);
        lua_pushstring(L, caught.text);
        lua_concat(L, 2);
    }
    lua_error(L);
    abort();  // lua_error does not return
}

void ArgumentError::set_detail(const char* text) {
    snprintf(detail_, sizeof detail_, "%s", text ? text : "");
}

void arg_error(lua_State* L, int index, const char* message) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_absindex(L, index);
    ArgumentError e;
    e.index = index;
    e.set_detail(message);
    char text[ScriptError::kTextSize];
    lua_Debug ar;
    if (!lua_getstack(L, 0, &ar)) {
        snprintf(text, sizeof text, "bad argument #%d (%s)", index, message);
    } else {
        lua_getinfo(L, "n", &ar);
        const char* name = ar.name ? ar.name : "?";
        int position = index;
        if (ar.namewhat && strcmp(ar.namewhat, "method") == 0) --position;
        if (position == 0)
            snprintf(text, sizeof text, "calling '%s' on bad self (%s)", name, message);
        else
            snprintf(text, sizeof text, "bad argument #%d to '%s' (%s)", position, name, message);
    }
    e.set_text(text);
    throw e;
}

void part_error(lua_State* L, int index, const char* part, const char* detail) {
    char message[ScriptError::kTextSize];
    snprintf(message, sizeof message, "%s: %s", part, detail);
    arg_error(L, index, message);
}

void type_error(lua_State* L, int index, const char* expected) {
    char message[256];
    snprintf(message, sizeof message, "%s expected, got %s", expected, luaL_typename(L, index));
    arg_error(L, index, message);
}

lua_Number check_number(lua_State* L, int index) {
    int is_number = 0;
    lua_Number n = lua_tonumberx(L, index, &is_number);
    if (!is_number) type_error(L, index, lua_typename(L, LUA_TNUMBER));
    return n;
}

float to_float(lua_Number n) {
    const double d = static_cast<double>(n);
    constexpr double kFloatMax = static_cast<double>(std::numeric_limits<float>::max());
    if (d > kFloatMax) return std::numeric_limits<float>::infinity();
    if (d < -kFloatMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

namespace {
int call_tostring(lua_State* L) {
    if (!luaL_callmeta(L, 1, "__tostring")) lua_pushnil(L);
    return 1;
}
}  // namespace

const char* protected_tostring(lua_State* L, int index) {
    index = lua_absindex(L, index);
    if (!lua_checkstack(L, 2)) return nullptr;
    lua_pushcfunction(L, call_tostring);
    lua_pushvalue(L, index);
    if (lua_pcall(L, 1, 1, 0) == LUA_OK && lua_type(L, -1) == LUA_TSTRING) return lua_tostring(L, -1);
    lua_pop(L, 1);
    return nullptr;
}

lua_Integer check_integer(lua_State* L, int index) {
    return static_cast<lua_Integer>(check_integer_in(L, index, -9007199254740992.0, 9007199254740992.0));
}

double check_integer_in(lua_State* L, int index, double lowest, double highest) {
    int is_number = 0;
    lua_Number n = lua_tonumberx(L, index, &is_number);
    if (!is_number) type_error(L, index, lua_typename(L, LUA_TNUMBER));
    // A fraction is cut toward zero, as the run time does; the run time's
    // own conversion casts, which wraps or is undefined for NaN, infinities
    // and numbers out of range: those are refused.
    const double whole = std::trunc(static_cast<double>(n));
    if (!(whole >= lowest && whole <= highest)) {
        char message[160];
        if (std::isnan(n))
            snprintf(message, sizeof message, "an integer from %.0f to %.0f expected, got nan", lowest,
                     highest);
        else
            snprintf(message, sizeof message, "an integer from %.0f to %.0f expected, got %.17g", lowest,
                     highest, static_cast<double>(n));
        arg_error(L, index, message);
    }
    return whole;
}

const char* check_lstring(lua_State* L, int index, size_t* length) {
    const char* s = lua_tolstring(L, index, length);
    if (!s) type_error(L, index, lua_typename(L, LUA_TSTRING));
    return s;
}

void check_type(lua_State* L, int index, int type) {
    if (lua_type(L, index) != type) type_error(L, index, lua_typename(L, type));
}

void call_protected(lua_State* L, int nargs, int nresults) {
    int handler = lua_gettop(L) - nargs;
    lua_pushcfunction(L, keep_traceback);
    lua_insert(L, handler);
    lua_State* const calling = g_calling_thread;
    int status = lua_pcall(L, nargs, nresults, handler);
    g_calling_thread = calling;
    lua_remove(L, handler);
    if (status == LUA_OK) return;

    ScriptError e;
    const char* message = lua_tostring(L, -1);
    e.set_text(message ? message : luaL_typename(L, -1));
    lua_rawgetp(L, LUA_REGISTRYINDEX, &traceback_key);
    if (status != LUA_ERRERR && lua_type(L, -1) == LUA_TSTRING) e.set_traceback(lua_tostring(L, -1));
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &traceback_key);
    e.value_ref = luaL_ref(L, LUA_REGISTRYINDEX);  // pops the error value
    throw e;
}

lua_State* new_state() {
    lua_State* L = lua_newstate(state_alloc, nullptr);
    if (!L) fail_exit("out of memory: could not create the script state");
    lua_atpanic(L, panic);
    return L;
}

}  // namespace zs
