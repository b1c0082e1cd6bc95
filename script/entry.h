// The one place where engine code meets a Lua error.
//
// Every native function the engine hands to the script run time is wrapped
// in entry<F>: it runs F, and if F (or anything it calls) throws, it catches
// the exception, lets every C++ object of the call be destroyed, and only
// then raises the Lua error in the calling script. Lua errors unwind with
// longjmp, which runs no destructors, so no engine frame that owns anything
// may be jumped over; with this rule none is:
//
//   - engine code reports a script's mistake by throwing (script_error,
//     arg_error, the check_* functions below), never with luaL_error,
//     luaL_argerror or the luaL_check* family;
//   - engine code calls into scripts only with lua_pcall (call_protected
//     below, the override calls, script/script_call.h), turning a failure
//     into a ScriptError that unwinds the C++ frames in between;
//   - engine code reads tables raw (lua_rawget, lua_rawgeti), never with
//     lua_getfield or lua_gettable, whose "__index" metamethods are script
//     code that may raise;
//   - the engine's script state never raises a memory error: its allocator
//     stops the program when the machine runs out of memory.
//
// A test scans the engine's sources for the raising Lua calls and those
// reads, so the rule holds by construction rather than by care at each call.
#pragma once

#include <cstddef>

#include "core/script_error.h"
#include "lua.hpp"

namespace zs {

// Remember the exception being handled (call only inside a catch block).
void catch_current() noexcept;
// Raise the remembered error in L as a Lua error. Call with no C++ object
// of the call alive.
[[noreturn]] void raise_caught(lua_State* L);

}  // namespace zs

// The script thread whose call into the engine is running, or null when
// engine code runs on its own. Script overrides called from inside such a
// call run on that thread, so their errors reach the caller's pcall even
// when the caller is a coroutine. The trampoline sets it for each call and
// puts the previous one back as the call ends; the engine's own protected
// calls and coroutine resumes put back what they found, so a thread that
// ended and may be collected is never left behind.
lua_State* zs_calling_thread();

class ScriptCallScope {
public:
    explicit ScriptCallScope(lua_State* L);
    ~ScriptCallScope();
    ScriptCallScope(const ScriptCallScope&) = delete;
    ScriptCallScope& operator=(const ScriptCallScope&) = delete;

private:
    lua_State* saved_;
};

namespace zs {

// The trampoline. F may throw; the script sees a Lua error.
template <lua_CFunction F>
int entry(lua_State* L) {
    {
        ScriptCallScope scope(L);
        try {
            return F(L);
        } catch (...) {
            catch_current();
        }
    }
    raise_caught(L);
}

// What the argument errors below throw: a ScriptError with the whole
// message, which also keeps the argument's (absolute) stack index and the
// complaint about it, so that a caller that knows the value by another name
// (a property being stored, a field of a table argument) can say it in its
// own words.
class ArgumentError : public ScriptError {
public:
    int index = 0;
    const char* detail() const { return detail_; }
    void set_detail(const char* text);

private:
    char detail_[kTextSize] = {0};
};

// A native function with the name a table gives it, wrapped in the
// trampoline: what engine code hands over when it adds a list of functions
// to a table (LClink_metatable). Only named_entry<F> makes one, so nothing
// in such a list bypasses the trampoline.
class NamedEntry {
public:
    const char* name() const { return name_; }
    lua_CFunction function() const { return function_; }

private:
    template <lua_CFunction F>
    friend constexpr NamedEntry named_entry(const char* name);
    constexpr NamedEntry(const char* name, lua_CFunction function) : name_(name), function_(function) {}
    const char* name_;
    lua_CFunction function_;
};

template <lua_CFunction F>
constexpr NamedEntry named_entry(const char* name) {
    return NamedEntry(name, entry<F>);
}

// Argument errors in the script run time's own words: "bad argument #%d to
// '%s' (%s)", counting from the object for methods called with ':'. The
// index must be the argument's own slot: a value a conversion pushed to look
// at is reported against the argument it came from (part_error).
[[noreturn]] void arg_error(lua_State* L, int index, const char* message);
// "%s expected, got %s" as an argument error.
[[noreturn]] void type_error(lua_State* L, int index, const char* expected);
// The argument error of a part of the argument at `index`: "<part>: <detail>".
[[noreturn]] void part_error(lua_State* L, int index, const char* part, const char* detail);

// Run `check`, a conversion of the value in stack slot `slot` that is a part
// of the argument at `index` (a field of a table argument, say): a complaint
// about that slot becomes one about the argument, naming the part.
template <class F>
void check_part(lua_State* L, int index, int slot, const char* part, F&& check) {
    try {
        check();
    } catch (const ArgumentError& e) {
        if (e.index != slot) throw;
        part_error(L, index, part, e.detail());
    }
}

// The string a value's "__tostring" metamethod makes, pushed, or nothing
// pushed and null when it has none or it fails: the metamethod runs in a
// protected call of its own, so its error goes nowhere.
const char* protected_tostring(lua_State* L, int index);

// The checks of the luaL_check* family, throwing.
lua_Number check_number(lua_State* L, int index);
// A script number as a float: beyond the float range it is the infinity of
// its sign (the cast alone is undefined there); NaN stays NaN.
float to_float(lua_Number n);
lua_Integer check_integer(lua_State* L, int index);
// A number cut toward zero to a whole number from `lowest` to `highest`;
// NaN, an infinity or a number out of range is an argument error saying so
// (the run time's own conversion would wrap it).
double check_integer_in(lua_State* L, int index, double lowest, double highest);
const char* check_lstring(lua_State* L, int index, size_t* length = nullptr);
void check_type(lua_State* L, int index, int type);

// Call the function below `nargs` arguments, protected, with `nresults`
// results. A failure throws a ScriptError that carries the error value and
// the traceback of the failing script. Every engine call into scripts is
// this one; script/script_call.h stops the program on the failure instead.
void call_protected(lua_State* L, int nargs, int nresults);

// A new script state whose allocator stops the program when memory runs
// out, so that the state never raises a memory error through engine code.
lua_State* new_state();

}  // namespace zs
