// Script test support: a fresh Lua state per test, the queued test
// renderer (tests/support/test_renderer.h) so frame-bound calls can be
// counted before they run, and helpers to hand engine objects to snippets.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"
#include "script/ooc.h"
#include "support/lua_test.h"
#include "support/test_renderer.h"

class ScriptTest : public LuaTest {
protected:
    void SetUp() override {
        install_queued_renderer();
        L = luaL_newstate();
        luaL_openlibs(L);
        LCprepare_ooc(L);
        lua_register(L, "new", zs::entry<&ScriptTest::Lnew>);
    }
    void TearDown() override {
        LuaTest::TearDown();
        lua_close(L);
    }

    // Hands an engine object to the scripts as a global (one counted reference).
    void set_global(const char* name, Object* obj) {
        LCpush_lut(L, obj);
        lua_setglobal(L, name);
    }
    // Drops every script reference that is no longer reachable.
    void collect() { lua_gc(L, LUA_GCCOLLECT, 0); }

    // new("Class"): a fresh instance owned only by the script's userdata.
    static int Lnew(lua_State* L) {
        TypeInfo* type = nullptr;
        LCcheck(L, &type, 1);
        Object* obj = type->make_instance(nullptr);
        obj->refcount = 0;
        LCpush_lut(L, obj);
        return 1;
    }
};
