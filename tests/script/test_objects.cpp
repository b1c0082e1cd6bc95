// Object userdata and class metatables: identity, counted references and
// collection, member caching, handles, property tables, and how script
// errors unwind through C++ frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <new>

#include "script_fixture.h"
#include "test_classes.h"

namespace {

// ObjectsTest adds nothing to ScriptTest; it only gathers these cases under one fixture name, so
// each test gets the fixture's script state.
class ObjectsTest : public ScriptTest {};

// A new TestValues starts with the creator's single reference. Pushing the same pointer under two
// names must reuse one userdata, so only one extra reference is taken.
TEST_F(ObjectsTest, AnObjectIsOneValueWhileScriptsHoldIt) {
    TestValues* a = new TestValues();
    TestValues* b = new TestValues();
    a->matrix = new Matrix44();
    set_global("a1", a);
    set_global("a2", a);
    set_global("b", b);
    // The matrix is pushed directly, so the script's a1:matrix() read can be checked against this
    // same userdata.
    set_global("m", a->matrix);
    // 1 from the creator plus 1 held by the single userdata gives 2.
    EXPECT_EQ(a->refcount, 2) << "one userdata, one reference on top of the creator's";
    // The script checks one identity through rawequal, ==, table keys and key(). It also shows
    // that calling key with a number in place of self returns nil rather than raising.
    ok("assert(rawequal(a1, a2)) assert(a1 == a2) assert(a1 ~= b)"
       "assert(rawequal(a1:matrix(), m), 'a property read gives the same value')"
       "local seen = {[a1] = 'a', [m] = 'm'}"
       "assert(seen[a2] == 'a' and seen[a2:matrix()] == 'm' and seen[b] == nil)"
       "assert(a1:key() == a2:key()) assert(a1:key() ~= b:key())"
       "assert(type(a1:key()) == 'userdata')"
       "assert(a1.key(5) == nil)"
       "assert(tostring(a1):match('^TestValues: ') and tostring(a1) ~= tostring(b))");
    // All names for a's userdata and the matrix must go before collection can run their __gc.
    ok("a1, a2, m = nil, nil, nil");
    collect();
    // The __gc dropped exactly the one reference the userdata held: 2 becomes 1.
    EXPECT_EQ(a->refcount, 1) << "collection dropped the userdata's reference";
    // Pushed again after collection: a new userdata that works.
    set_global("a1", a);
    // The new userdata takes a fresh reference, so the count is back to 2.
    EXPECT_EQ(a->refcount, 2);
    // Checks that the fresh userdata reaches the same C++ object's state.
    ok("a1:f(1.5) assert(a1:f() == 1.5)");
    // Running the collection entry by hand empties the userdata: the object
    // is released once, and the next push makes a new userdata.
    ok("getmetatable(a1).__gc(a1) getmetatable(a1).__gc(a1) old = a1");
    EXPECT_EQ(a->refcount, 1);
    set_global("a1", a);
    // f still reads 1.5 because the value lives in the C++ object, not in the userdata.
    ok("assert(not rawequal(a1, old)) assert(a1:f() == 1.5) old = nil");
    // The matrix is deleted directly. The two release calls drop the creator's references, which
    // are the only ones left.
    delete a->matrix;
    a->release();
    b->release();
}

// Placement new into one buffer gives the second object exactly the first one's address. This
// shows the userdata cache does not hand out a stale entry by address.
TEST_F(ObjectsTest, ADeletedObjectsUserdataIsNotReusedForTheNextAtItsAddress) {
    alignas(TestValues) unsigned char storage[sizeof(TestValues)];
    TestValues* first = new (storage) TestValues();
    set_global("x", first);
    first->~TestValues();  // its owner deletes it, whatever the count
    TestValues* second = new (storage) TestValues();
    set_global("y", second);
    // y must be a new userdata. Storing into y reaches `second`.
    ok("assert(not rawequal(x, y)) assert(x ~= y) y:f(2)");
    EXPECT_EQ(second->f, 2.0f);
    EXPECT_NE(run("x:f()").find("attempt to use a deleted TestValues"), std::string::npos);
    // eval shows the userdata's printed form, which names the class and the deleted state.
    EXPECT_EQ(eval("x"), "TestValues (deleted)");
    ok("x, y = nil, nil");
    // Collecting x's dead userdata must not touch `second`. Only y's reference goes, leaving 1.
    collect();
    EXPECT_EQ(second->refcount, 1);
    // The buffer is on the stack, so the object is ended with an explicit destructor call, never
    // delete.
    second->~TestValues();
}

// TestValues::destroyed is a running count, so the test compares against its value at the start.
TEST_F(ObjectsTest, CollectionDropsReferencesAndDestroysAtZero) {
    const int before = TestValues::destroyed;
    TestValues* kept = new TestValues();
    set_global("kept", kept);
    ok("kept = nil");
    collect();
    // After the script drops it, the creator's reference keeps the count at 1.
    EXPECT_EQ(TestValues::destroyed, before) << "the engine still holds its reference";
    EXPECT_EQ(kept->refcount, 1);
    set_global("kept", kept);
    // After the new push the count is 2. Releasing here leaves the userdata's 1, so the next
    // collection takes it to 0.
    kept->release();  // now only the script holds it
    ok("kept = nil");
    collect();
    EXPECT_EQ(TestValues::destroyed, before + 1);
}

// TestOwned is resetting its own counter here, and the script makes one object of each class.
TEST_F(ObjectsTest, UncollectedClassesAndTheirDescendantsSurviveCollection) {
    TestOwned::destroyed = 0;
    // delete_me() == 2 shows the child came from its own factory. The shared __gc, distinct from
    // TestValues', marks both classes as uncollected.
    ok("o = new('TestOwned') c = new('TestOwnedChild') v = new('TestValues')"
       "assert(c:delete_me() == 2, 'made by its own factory')"
       "assert(getmetatable(o).__gc == getmetatable(c).__gc)"
       "assert(getmetatable(o).__gc ~= getmetatable(v).__gc)");
    // The raw pointers are taken before the globals are cleared, because after collection only C++
    // can still reach these objects.
    lua_getglobal(L, "o");
    Object* o = LCcheck_object(L, -1);
    lua_getglobal(L, "c");
    Object* c = LCcheck_object(L, -1);
    lua_pop(L, 2);
    ok("o = nil c = nil v = nil");
    collect();
    // Collection ran the uncollected __gc, and it destroyed neither object.
    EXPECT_EQ(TestOwned::destroyed, 0);
    delete o;  // the owner deletes them
    delete c;
    // Both deletes add to TestOwned::destroyed, the child's included, so the count reaches 2.
    EXPECT_EQ(TestOwned::destroyed, 2);
}

// Member lookup: the rawget checks prove a name is absent from the class metatable before first
// use, present afterwards, and the same function on later calls.
TEST_F(ObjectsTest, MembersAreResolvedOnceAndCached) {
    TestValues* t = new TestValues();
    set_global("t", t);
    t->release();
    ok("mt = getmetatable(t)"
       "assert(rawget(mt, 'add') == nil and rawget(mt, 'f') == nil)"
       "t:add(1, 2) t:f(3)"
       "cached_add = rawget(mt, 'add') cached_f = rawget(mt, 'f')"
       "assert(type(cached_add) == 'function' and type(cached_f) == 'function')"
       "t:add(1, 2) t:f()"
       "assert(rawget(mt, 'add') == cached_add and rawget(mt, 'f') == cached_f)"
       "assert(t.add == cached_add)"
       "assert(mt.__index == mt)");
    // Two add calls were made, so calls is 2. f(3) stored 3, and the later f() only read it.
    EXPECT_EQ(t->calls, 2);
    EXPECT_EQ(t->f, 3.0f);
    // The cache lives in the class metatable, shared by all its objects.
    ok("other = new('TestValues') assert(other.f == cached_f)");
}

// On TestOwned, o:key() yields a userdata from the fixed entry rather than the property of that
// name, while delete_me still reads the property value set here.
TEST_F(ObjectsTest, FixedMetatableEntriesHideMembersOfTheSameName) {
    TestOwned* o = new TestOwned();
    o->delete_me = 4;
    set_global("o", o);
    ok("assert(type(o:key()) == 'userdata') assert(o:delete_me() == 4)");
    // The object is deleted while the script still holds it. Collecting afterwards checks that its
    // userdata is then dropped without touching it again.
    delete o;  // uncollected: the engine owns it
    ok("o = nil");
    collect();
}

// `f = t.f` detaches the property closure from its object, so each case below passes its own first
// argument as self.
TEST_F(ObjectsTest, PropertyClosuresCheckTheirObject) {
    TestValues* t = new TestValues();
    set_global("t", t);
    t->release();
    ok("t:f(1) f = t.f actor = new('TestActor')");
    struct Case {
        const char* call;
        const char* error;
    };
    // A nil or a number in the self position both report a null object. An object of another class
    // reports the kind mismatch.
    const Case cases[] = {
        {"f(nil)", "setting property on null object"},
        {"f(12, 3)", "setting property on null object"},
        {"f(actor)", "TestActor is not a kind of TestValues"},
    };
    for (const Case& c : cases) {
        std::string error = run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    EXPECT_EQ(t->f, 1.0f);
}

TEST_F(ObjectsTest, HandlesReachTheirTargetUntilItGoes) {
    TestValues* target = new TestValues();
    TestHandle* handle = new TestHandle(target);
    set_global("h", handle);
    handle->release();
    ok("h:f(2.5) assert(h:f() == 2.5)");
    char shown[64];
    // The expected text is built from the target's address, so a handle must print exactly as its
    // target would.
    snprintf(shown, sizeof shown, "TestValues: %p", static_cast<void*>(target));
    EXPECT_EQ(eval("h"), shown) << "a handle prints as its target";
    EXPECT_EQ(target->f, 2.5f);
    EXPECT_EQ(target->refcount, 1) << "a handle holds no reference on its target";
    // The handle's target is cleared before the target is deleted, so every later access must
    // report an invalid object rather than reach freed memory.
    handle->target = nullptr;
    delete target;
    for (const char* call : {"h:f()", "h:f(1)", "h:v()"}) {
        std::string error = run(call);
        EXPECT_NE(error.find("object is no longer valid"), std::string::npos) << call << ": " << error;
    }
}

// Argument 1 must be an engine object. Stack index 2 is handed on as the property table.
int Lconfigure(lua_State* L) {
    LCconfigure_object(L, LCcheck_object(L, 1), 2);
    return 0;
}

TEST_F(ObjectsTest, ConfigureObjectAppliesAPropertyTable) {
    TestValues* t = new TestValues();
    set_global("t", t);
    t->release();
    // The function is registered through zs::entry, so errors thrown inside it reach the script as
    // Lua errors.
    lua_register(L, "configure", zs::entry<Lconfigure>);
    // Under the conversion rules, i = true is stored as the integer 1.
    ok("configure(t, {f = 1.5, v = {3, 4}, name = 'n', i = true})");
    EXPECT_EQ(t->f, 1.5f);
    EXPECT_EQ(t->v.y, 4.0f);
    EXPECT_EQ(t->name_, "n");
    EXPECT_EQ(t->i, 1);
    struct Case {
        const char* call;
        const char* error;
    };
    // Each error case carries its own message: unknown key, non-string key, bad value type, and a
    // non-table argument.
    const Case cases[] = {
        {"configure(t, {nope = 1})", "`nope' does not name a property of `TestValues'"},
        {"configure(t, {[1] = 5})", "string key expected, got number"},
        {"configure(t, {v = 5})",
         "bad argument #2 to 'configure' (property 'v' of TestValues: vector expected, got number"},
        {"configure(t, 5)", "table of TestValues properties expected, got number"},
    };
    for (const Case& c : cases) {
        std::string error = run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    // The failing {v = 5} left v.x at the 3 from the first configure.
    EXPECT_EQ(t->v.x, 3.0f);
}

int Lanswer(lua_State* L) {
    lua_pushinteger(L, 42);
    return 1;
}

// script_error throws, so this function never reaches a return.
int Lrefuse(lua_State*) { script_error("refused %d", 7); }

// The functions go in wrapped in the trampoline: a thrown error reaches the
// script as a Lua error.
TEST_F(ObjectsTest, LinkMetatableAddsFunctionsToAClass) {
    // Both functions are added to TestActor's class record, so objects made later by
    // new('TestActor') expose them as methods.
    LClink_metatable(L, {zs::named_entry<Lanswer>("answer"), zs::named_entry<Lrefuse>("refuse")},
                     TestActor::Type);
    ok("a = new('TestActor') assert(a:answer() == 42)");
    EXPECT_NE(run("a:refuse()").find("refused 7"), std::string::npos);
}

// Engine code reports a script error by throwing; the entry trampoline
// raises it in the script only after the C++ frames of the call are gone,
// so a destructor between the error and the script still runs.
struct Guard {
    // The destructor bumps the counter that the test reads, proving this frame was unwound.
    int* counter;
    ~Guard() { ++*counter; }
};
// It is file-level state, reset at the start of the test that reads it.
int guard_runs = 0;

int Lfails(lua_State*) {
    Guard g{&guard_runs};
    script_error("deliberate %d", 7);
}

TEST_F(ObjectsTest, ScriptErrorsUnwindThroughCppFrames) {
    guard_runs = 0;
    lua_register(L, "fails", zs::entry<Lfails>);
    // The error text reaches the script, and the guard's destructor ran exactly once.
    EXPECT_NE(run("fails()").find("deliberate 7"), std::string::npos);
    EXPECT_EQ(guard_runs, 1);
}

}  // namespace
