// Cost of a script property read, property write and method call with a
// vector argument through the reflection binding, beside the same work done
// by plain Lua C functions on a plain userdata: "BareC" checks the userdata
// as a careful binding would (luaL_checkudata), "BareUnchecked" trusts it
// (lua_touserdata), the floor any binding could reach. Vectors are read
// with lua_rawgeti + luaL_checknumber in both. Each benchmark
// iteration runs a Lua loop of kOps calls; "per_op" is the time per call,
// loop included. Members are cached (one call) before timing starts.
// The target is a binding within 2x of the bare C API.
// "ObjectResult" and "ObjectProperty" hand the script an object it already
// holds, through a method result and a property read: the cost of pushing
// an engine object, collection of whatever the pushes leave behind included.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "script/ooc.h"

namespace {

constexpr int kOps = 1000;

}  // namespace

// The reflected class under test.
class BenchBody : public Object {
    ZREFLECTED
    explicit BenchBody(void* = nullptr) {}
    float mass = 1;
    Vector_ pos{0, 0};
    BenchBody* partner = nullptr;  // not counted: the scene keeps it alive
    BenchBody* self() { return this; }
    void push(Vector_ d) {
        pos.x += d.x;
        pos.y += d.y;
    }
};

ZCLASS(BenchBody, Object)
    ZPROPERTY(mass)
    ZMETHOD(push)
    ZPROPERTY(partner)
    ZMETHOD(self)
ZCLASS_END

namespace {

// The same record and operations through the bare C API.
struct BareBody {
    float mass;
    Vector_ pos;
};
const char* kBare = "BareBody";

template <bool Checked>
BareBody* bare_self(lua_State* L) {
    if (Checked) return static_cast<BareBody*>(luaL_checkudata(L, 1, kBare));
    return static_cast<BareBody*>(lua_touserdata(L, 1));
}

template <bool Checked>
int bare_mass(lua_State* L) {
    BareBody* b = bare_self<Checked>(L);
    if (lua_gettop(L) == 1) {
        lua_pushnumber(L, b->mass);
        return 1;
    }
    b->mass = static_cast<float>(luaL_checknumber(L, 2));
    return 0;
}

template <bool Checked>
int bare_push(lua_State* L) {
    BareBody* b = bare_self<Checked>(L);
    luaL_checktype(L, 2, LUA_TTABLE);
    lua_rawgeti(L, 2, 1);
    float x = static_cast<float>(luaL_checknumber(L, -1));
    lua_rawgeti(L, 2, 2);
    float y = static_cast<float>(luaL_checknumber(L, -1));
    lua_pop(L, 2);
    b->pos.x += x;
    b->pos.y += y;
    return 0;
}

class Scene {
public:
    lua_State* L;
    BenchBody* body;

    Scene() : L(luaL_newstate()), body(new BenchBody()) {
        luaL_openlibs(L);
        body->partner = body;
        LCpush_lut(L, body);
        lua_setglobal(L, "obj");
        BareBody* bare = static_cast<BareBody*>(lua_newuserdata(L, sizeof(BareBody)));
        *bare = BareBody{1, {0, 0}};
        luaL_newmetatable(L, kBare);
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, bare_mass<true>);
        lua_setfield(L, -2, "mass");
        lua_pushcfunction(L, bare_push<true>);
        lua_setfield(L, -2, "push");
        lua_pushcfunction(L, bare_mass<false>);
        lua_setfield(L, -2, "mass_unchecked");
        lua_pushcfunction(L, bare_push<false>);
        lua_setfield(L, -2, "push_unchecked");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "bare");
        // Cache the reflected members before timing.
        run("obj:mass() obj:mass(1) obj:push({0, 0}) obj:self() obj:partner()");
    }
    ~Scene() {
        lua_close(L);
        body->release();
    }

    void run(const char* code) {
        if (luaL_dostring(L, code) != LUA_OK) {
            fprintf(stderr, "bench script failed: %s\n", lua_tostring(L, -1));
            abort();
        }
    }
    // Compiles `function(n) for i = 1, n do <body> end end` and keeps it on the stack.
    void loop(const char* body_code) {
        std::string code =
            std::string("return function(n) local v = {1, 2} for i = 1, n do ") + body_code + " end end";
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) abort();
    }
};

void run_loop(benchmark::State& state, const char* body_code) {
    Scene scene;
    scene.loop(body_code);
    for (auto _ : state) {
        lua_pushvalue(scene.L, -1);
        lua_pushinteger(scene.L, kOps);
        lua_call(scene.L, 1, 0);
    }
    state.counters["per_op"] = benchmark::Counter(static_cast<double>(state.iterations()) * kOps,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_EmptyLoop(benchmark::State& state) { run_loop(state, ""); }
void BM_PropertyRead_Binding(benchmark::State& state) { run_loop(state, "local m = obj:mass()"); }
void BM_PropertyRead_BareC(benchmark::State& state) { run_loop(state, "local m = bare:mass()"); }
void BM_PropertyRead_BareUnchecked(benchmark::State& state) {
    run_loop(state, "local m = bare:mass_unchecked()");
}
void BM_PropertyWrite_Binding(benchmark::State& state) { run_loop(state, "obj:mass(i)"); }
void BM_PropertyWrite_BareC(benchmark::State& state) { run_loop(state, "bare:mass(i)"); }
void BM_PropertyWrite_BareUnchecked(benchmark::State& state) { run_loop(state, "bare:mass_unchecked(i)"); }
void BM_VectorMethod_Binding(benchmark::State& state) { run_loop(state, "obj:push(v)"); }
void BM_VectorMethod_BareC(benchmark::State& state) { run_loop(state, "bare:push(v)"); }
void BM_VectorMethod_BareUnchecked(benchmark::State& state) { run_loop(state, "bare:push_unchecked(v)"); }
void BM_ObjectResult_Binding(benchmark::State& state) { run_loop(state, "local o = obj:self()"); }
void BM_ObjectProperty_Binding(benchmark::State& state) { run_loop(state, "local o = obj:partner()"); }

}  // namespace

BENCHMARK(BM_EmptyLoop);
BENCHMARK(BM_PropertyRead_Binding);
BENCHMARK(BM_PropertyRead_BareC);
BENCHMARK(BM_PropertyRead_BareUnchecked);
BENCHMARK(BM_PropertyWrite_Binding);
BENCHMARK(BM_PropertyWrite_BareC);
BENCHMARK(BM_PropertyWrite_BareUnchecked);
BENCHMARK(BM_VectorMethod_Binding);
BENCHMARK(BM_VectorMethod_BareC);
BENCHMARK(BM_VectorMethod_BareUnchecked);
BENCHMARK(BM_ObjectResult_Binding);
BENCHMARK(BM_ObjectProperty_Binding);
BENCHMARK_MAIN();
