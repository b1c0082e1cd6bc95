// Script snippets run from tests (the script piece of the test support
// library): run_lua, the one place a test runs code in a script state, and
// LuaTest, the base of the fixtures that hold one (a bare state in the
// script tests, a game's in the game tests).
//
// Snippets run in protected calls only, so a script error comes back as
// text and never unwinds through the test's own frames.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "lua.hpp"
#include "script/value.h"

// Runs `code` in L, leaving its first `results` values on the stack; "" when
// it succeeded, else the error message (nothing is left on the stack then).
inline std::string run_lua(lua_State* L, const std::string& code, int results = 0) {
    if (luaL_loadstring(L, code.c_str()) == LUA_OK && lua_pcall(L, 0, results, 0) == LUA_OK) return "";
    const char* message = lua_tostring(L, -1);
    std::string error = message ? message : "(an error that is not a string)";
    lua_pop(L, 1);
    return error;
}

class LuaTest : public ::testing::Test {
protected:
    lua_State* L = nullptr;

    // Every snippet runs through here: a fixture whose scripts need an open
    // render frame opens one around it.
    virtual std::string run_snippet(const std::string& code, int results) {
        return run_lua(L, code, results);
    }

    // Runs a snippet; "" on success, else the error message.
    std::string run(const std::string& code) { return run_snippet(code, 0); }
    // Runs a snippet that must succeed.
    void ok(const std::string& code) { ASSERT_EQ(run(code), "") << code; }
    // An expression's value as text (tostring applied), or "error: " and
    // the message.
    std::string eval(const std::string& expr) {
        const std::string error = run_snippet("return tostring(" + expr + ")", 1);
        if (!error.empty()) return "error: " + error;
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
    // A global's value as text (tostring applied).
    std::string global(const char* name) { return eval(name); }
    // An expression's value as a number; a failure (and -12345) when it fails.
    double number(const std::string& expr) {
        const std::string error = run_snippet("return " + expr, 1);
        if (!error.empty()) {
            ADD_FAILURE() << error << "\nin: return " << expr;
            return -12345;
        }
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }
    // The engine object of class T (or a descendant) a global refers to;
    // null for nil.
    template <class T>
    T* global_object(const char* name) {
        lua_getglobal(L, name);
        T* obj = LCcheck_object_of<T>(L, -1);
        lua_pop(L, 1);
        return obj;
    }

    void TearDown() override {
        if (L) {
            EXPECT_EQ(lua_gettop(L), 0) << "a test left values on the stack";
        }
    }
};
