// Script test support: a fresh Lua state per test, a queued (not inline)
// test renderer so frame-bound calls can be counted before they run, and
// helpers to run snippets and hand engine objects to them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/renderer.h"
#include "core/zinder.h"
#include "lua.hpp"
#include "script/ooc.h"

// Queues commands like the threaded renderer; step() runs one frame.
class QueueRenderer : public Renderer {
public:
    explicit QueueRenderer(Zinder* engine) : Renderer(engine, 1, 0x100000) {}
    long time_millis() override { return 0; }
    void sleep_millis(long) override {}
    void show_mouse(bool) override {}
};

// The engine singleton and its renderer live for the whole test process.
inline QueueRenderer* test_renderer() {
    if (!ZINDER) ZINDER = new Zinder();
    if (!ZINDER->renderer) ZINDER->renderer = new QueueRenderer(ZINDER);
    return static_cast<QueueRenderer*>(ZINDER->renderer);
}

class ScriptTest : public ::testing::Test {
protected:
    lua_State* L = nullptr;

    // The engine object a script global refers to (null for nil).
    template <class T>
    T* global(const char* name) {
        lua_getglobal(L, name);
        T* obj = static_cast<T*>(LCcheck_object(L, -1));
        lua_pop(L, 1);
        return obj;
    }

    void SetUp() override {
        test_renderer();
        L = luaL_newstate();
        luaL_openlibs(L);
        LCprepare_ooc(L);
        lua_register(L, "new", zs::entry<&ScriptTest::Lnew>);
    }
    void TearDown() override {
        EXPECT_EQ(lua_gettop(L), 0) << "a test left values on the stack";
        lua_close(L);
    }

    // Runs a snippet; returns "" on success, else the error message.
    std::string run(const std::string& code) {
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
            lua_pop(L, 1);
            return message;
        }
        return "";
    }
    // Runs a snippet that must succeed.
    void ok(const std::string& code) { ASSERT_EQ(run(code), "") << code; }

    // Evaluates an expression to a string (tostring applied).
    std::string eval(const std::string& expr) {
        std::string code = "return tostring(" + expr + ")";
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
            std::string message = std::string("error: ") + lua_tostring(L, -1);
            lua_pop(L, 1);
            return message;
        }
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
    double number(const std::string& expr) {
        std::string code = "return " + expr;
        EXPECT_EQ(luaL_loadstring(L, code.c_str()), LUA_OK);
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
            return -12345;
        }
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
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
