// The engine's one road from a C++ error to a Lua error: checks that throw,
// the entry trampoline, protected calls into scripts, and a scan of the
// engine's sources that keeps every other road closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "script/entry.h"
#include "script_fixture.h"
#include "test_classes.h"

// Every road by which a script error leaves an engine call: each member
// owns heap memory and a counted object when the error is raised.
class ErrorRoads : public Object {
    ZREFLECTED
    ErrorRoads() = default;

    struct Counted {
        static int alive;
        std::string owned = std::string(64, 'o');  // on the heap
        Counted() { ++alive; }
        ~Counted() { --alive; }
    };

    float loudness = 0;
    float get_loud() const { return loudness; }
    void set_loud(float v) {
        Counted c;
        if (v < 0) script_error("loudness %g is below zero", v);
        loudness = v;
    }
    void act(float v) {
        Counted c;
        std::vector<int> scratch(100);
        if (v < 0) script_error("cannot act %g", v);
    }
    void later(float v) { loudness = v; }
    int raw(lua_State* L, int self) {
        Counted c;
        lua_pushnumber(L, zs::check_number(L, self + 1) * 2);
        return 1;
    }
    // Engine code calling a script override, which may fail.
    void drive(TestActor* actor) {
        Counted c;
        if (actor) actor->update(0.5f);
    }
};
int ErrorRoads::Counted::alive = 0;

ZCLASS(ErrorRoads, Object)
    ZGETSET(loud, get_loud, set_loud)
    ZMETHOD(act)
    ZFRAMEBOUND(later)
    ZRAW(raw)
    ZMETHOD(drive)
ZCLASS_END

namespace {

// Counts the C++ objects of a call that were destroyed.
struct Counted {
    static int alive;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

int Lchecks(lua_State* L) {
    Counted c;
    std::string kept = "a heap string the call owns, long enough to leave the small-string buffer";
    const char* which = zs::check_lstring(L, 1);
    if (!strcmp(which, "number")) zs::check_number(L, 2);
    if (!strcmp(which, "integer")) zs::check_integer(L, 2);
    if (!strcmp(which, "table")) zs::check_type(L, 2, LUA_TTABLE);
    if (!strcmp(which, "arg")) zs::arg_error(L, 2, "custom reason");
    if (!strcmp(which, "plain")) script_error("plain %s", "error");
    if (!strcmp(which, "bad_alloc")) throw std::bad_alloc();
    lua_pushstring(L, kept.c_str());
    return 1;
}

int Lcall_back(lua_State* L) {
    Counted c;
    std::string kept(200, 'x');
    zs::check_type(L, 1, LUA_TFUNCTION);
    lua_pushvalue(L, 1);
    zs::call_protected(L, 0, 1);
    return 1;
}

class EntryTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Counted::alive = 0;
        lua_register(L, "checks", zs::entry<Lchecks>);
        lua_register(L, "call_back", zs::entry<Lcall_back>);
    }
};

TEST_F(EntryTest, ErrorsReachTheScriptInTheRunTimesWordsAfterTheCallsObjectsAreGone) {
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"checks('number', 'x')", "bad argument #2 to 'checks' (number expected, got string)"},
        {"checks('integer', {})", "bad argument #2 to 'checks' (number expected, got table)"},
        {"checks('table', 1)", "bad argument #2 to 'checks' (table expected, got number)"},
        {"checks('arg')", "bad argument #2 to 'checks' (custom reason)"},
        {"checks(nil)", "bad argument #1 to 'checks' (string expected, got nil)"},
        {"checks('plain')", ":1: plain error"},
        {"checks('bad_alloc')", "not enough memory"},
        {"local t = {checks = checks} t:checks()",
         "calling 'checks' on bad self (string expected, got table)"},
        {"call_back(function() error('from the callback') end)", "from the callback"},
        {"call_back(function() checks('plain') end)", "plain error"},
    };
    for (const Case& c : cases) {
        std::string error = run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << ": " << error;
        EXPECT_EQ(Counted::alive, 0) << c.code;
    }
    ok("assert(#checks('none') > 20)");
}

TEST_F(EntryTest, AScriptsOwnErrorValueComesBackUnchanged) {
    ok("local marker = {}\n"
       "local ok, e = pcall(call_back, function() error(marker) end)\n"
       "assert(not ok and e == marker, tostring(e))\n"
       "ok, e = pcall(call_back, function() error('plain', 0) end)\n"
       "assert(e == 'plain', e)");
    EXPECT_EQ(Counted::alive, 0);
}

TEST_F(EntryTest, AYieldAcrossAnEngineCallIsAScriptErrorNotAJump) {
    ok("local co = coroutine.create(function()\n"
       "  call_back(function() coroutine.yield(1) end)\n"
       "end)\n"
       "local ok, e = coroutine.resume(co)\n"
       "assert(not ok and e:find('yield across'), tostring(e))");
    EXPECT_EQ(Counted::alive, 0);
}

// Each road, called directly and from inside a coroutine: the error reaches
// the script, the engine's objects of the call are destroyed, the engine
// state is unchanged. Under the sanitizer build, leak checking is on for
// this program, so memory a skipped destructor would have kept shows too.
TEST_F(EntryTest, EveryErrorRoadLeavesNothingBehind) {
    ErrorRoads::Counted::alive = 0;
    ok("roads = new('ErrorRoads') actor = new('TestActor')\n"
       "mco = actor:metaclass_object()\n"
       "mco:override('update', function(dt) error('override failed at ' .. dt) end)\n"
       "spawned = mco:spawn(actor)");
    struct Case {
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"roads:loud(-1)", "loudness -1 is below zero"},
        {"roads:loud('x')", "number expected, got string"},
        {"roads:act(-2)", "cannot act -2"},
        {"roads:later('x')", "number expected, got string"},
        {"roads:raw({})", "number expected, got table"},
        {"roads:drive(spawned)", "override failed at 0.5"},
        {"roads:drive(roads)", "ErrorRoads is not a kind of TestActor"},
    };
    for (const Case& c : cases) {
        for (const char* form : {"%s",
                                 "local co = coroutine.create(function() %s end)\n"
                                 "local ok, e = coroutine.resume(co) assert(not ok) error(e, 0)"}) {
            char code[512];
            snprintf(code, sizeof code, form, c.call);
            std::string error = run(code);
            EXPECT_NE(error.find(c.error), std::string::npos) << code << ": " << error;
            EXPECT_EQ(ErrorRoads::Counted::alive, 0) << code;
        }
    }
    EXPECT_EQ(number("roads:loud()"), 0) << "a failed store changes nothing";
    EXPECT_EQ(install_queued_renderer()->commands.count(), 0) << "a failed deferred call queues nothing";
    ok("roads:loud(2) assert(roads:raw(4) == 8)");
}

TEST(EntryRule, EngineSourcesRaiseLuaErrorsOnlyThroughTheEntryTrampoline) {
    // Raising calls and unprotected calls jump over C++ frames; the engine
    // throws (core/script_error.h) and calls scripts with lua_pcall instead.
    // Table reads that honour "__index" (globals included), and calls of a
    // value's "__tostring" or "__len", run a script's metamethod, which may
    // raise too; the engine reads tables raw (lua_rawget, lua_rawgeti,
    // lua_rawlen) and calls metamethods only in a protected call.
    const std::regex forbidden(
        "\\b(luaL_error|luaL_argerror|luaL_check\\w*|luaL_opt\\w*|luaL_typerror|lua_error|"
        "lua_call|lua_callk|lua_yield|lua_yieldk|luaL_newstate|lua_newstate|lua_getfield|"
        "lua_gettable|lua_getglobal|luaL_callmeta|luaL_tolstring|lua_len|luaL_len)\\s*\\(");
    const char* source_dir = getenv("ZINDER_SOURCE_DIR");
    ASSERT_NE(source_dir, nullptr);
    namespace fs = std::filesystem;
    int scanned = 0;
    for (const char* folder : {"core", "script", "render", "platform", "world", "level", "components", "ai",
                               "audio", "effects", "app"}) {
        fs::path dir = fs::path(source_dir) / folder;
        if (!fs::exists(dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            std::string ext = entry.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            if (entry.path().filename() == "entry.cpp" && entry.path().parent_path().filename() == "script")
                continue;  // the trampoline itself
            ++scanned;
            std::ifstream in(entry.path());
            std::string line;
            for (int number = 1; std::getline(in, line); ++number) {
                std::string code = line.substr(0, line.find("//"));
                EXPECT_FALSE(std::regex_search(code, forbidden))
                    << entry.path().string() << ":" << number << ": " << line;
            }
        }
    }
    EXPECT_GT(scanned, 20);
}

}  // namespace
