// Engine-held coroutines: stepping, releasing and their script form.
#include "script/luathread.h"

#include "core/fail.h"
#include "core/script_error.h"
#include "script/entry.h"
#include "script/script_call.h"

namespace {

lua_State* main_thread(lua_State* co) {
    lua_rawgeti(co, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(co, -1);
    lua_pop(co, 1);
    return main;
}

enum class CoState { Fresh, Suspended, Running, Finished };

CoState state_of(lua_State* co) {
    int status = lua_status(co);
    if (status == LUA_YIELD) return CoState::Suspended;
    if (status != LUA_OK) return CoState::Finished;  // died in a script's own resume
    lua_Debug ar;
    if (lua_getstack(co, 0, &ar)) return CoState::Running;  // running, or resuming another
    // Returned already (a script resumed it to the end) or still fresh.
    return lua_gettop(co) == 0 ? CoState::Finished : CoState::Fresh;
}

[[noreturn]] void thread_failed(lua_State* main, lua_State* co, const char* message) {
    luaL_traceback(main, co, message, 0);
    fail_exit("lua thread failed: %s", lua_tostring(main, -1));
}

}  // namespace

int resume(LuaThread* t, int nargs) {
    lua_State* co = t->thread;
    lua_State* main = t->main;
    // While it runs, the coroutine is reachable from the main thread's
    // stack: a script may replace the property holding it, which drops the
    // registry reference, and the collector must not take a running thread.
    // (Pushed from its own stack: no registry look-up on this hot path.)
    lua_pushthread(co);
    lua_xmove(co, main, 1);
    // Puts back the calling thread as it is now when this returns, whatever
    // ran inside the coroutine left behind.
    ScriptCallScope keep(zs_calling_thread());
    int status = lua_resume(co, main, nargs);
    if (status != LUA_OK && status != LUA_YIELD) {
        // The dead coroutine runs nothing more: its error value is described
        // on the main thread.
        lua_pushvalue(co, -1);
        lua_xmove(co, main, 1);
        thread_failed(main, co, script_error_text(main, -1));
    }
    lua_settop(co, 0);
    lua_pop(main, 1);
    return status;
}

void free_thread(LuaThread* t) {
    if (t->thread && t->ref >= 0) luaL_unref(t->thread, LUA_REGISTRYINDEX, t->ref);
    t->thread = nullptr;
    t->ref = -1;
    t->started = 0;
}

void step_thread_with(LuaThread* t, PushStart push_start, void* arg) {
    lua_State* co = t->thread;
    if (!co) return;
    switch (state_of(co)) {
        case CoState::Finished:
            free_thread(t);
            return;
        case CoState::Running:
            // Only a script can have it running: the script that asked the
            // engine for this step (as one game object updating another
            // whose coroutine is the one running) gets the error.
            script_error("a coroutine cannot be resumed by the engine while it runs (give each "
                         "component and render pass a coroutine of its own)");
        case CoState::Fresh:
        case CoState::Suspended:
            break;
    }

    if (!t->started) {
        t->started = 1;
        int status = resume(t, push_start(co, arg));
        // The coroutine may have replaced itself in its property; then the
        // new one is left for the next step.
        if (t->thread != co) return;
        if (status == LUA_OK) {
            free_thread(t);
            return;
        }
    }
    int status = resume(t, 0);
    if (status == LUA_OK && t->thread == co) free_thread(t);
}

void LuaValue<LuaThread>::check(lua_State* L, LuaThread* out, int index) {
    index = lua_absindex(L, index);
    if (lua_type(L, index) != LUA_TTHREAD) zs::type_error(L, index, "coroutine");
    free_thread(out);
    lua_pushvalue(L, index);
    out->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    out->thread = lua_tothread(L, index);
    out->main = main_thread(L);
    out->started = 0;
}

void LuaValue<LuaThread>::push(lua_State* L, const LuaThread& value) {
    if (value.thread)
        lua_rawgeti(L, LUA_REGISTRYINDEX, value.ref);
    else
        lua_pushnil(L);
}
