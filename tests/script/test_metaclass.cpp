// Script subclassing: metaclass objects, overrides and spawned instances.
#include <gtest/gtest.h>

#include "script_fixture.h"
#include "test_classes.h"

using ::testing::ExitedWithCode;

namespace {

// Each test starts from the `calls` table and a global `actor` owned only by its script userdata.
class MetaclassTest : public ScriptTest {
protected:
    TestActor* actor = nullptr;  // a plain instance to ask for metaclass objects

    void SetUp() override {
        ScriptTest::SetUp();
        // The fixture drops its own reference right after `set_global`, so the global's reference
        // is the only one left.
        actor = new TestActor();
        set_global("actor", actor);
        actor->release();
        // Overrides append to this global table, and the assertions read it back to check order
        // and arguments.
        ok("calls = {}");
    }
};

TEST_F(MetaclassTest, OverridesReachEngineCallsWithTheirArguments) {
    ok("mco = actor:metaclass_object()"
       "assert(tostring(mco):match('^MetaclassObject: '))"
       "mco:override('update', function(...) calls[#calls + 1] = {'update', ...} end)"
       "mco:override('render', function(...) calls[#calls + 1] = {'render', ...} end)"
       "a = mco:spawn(actor) b = mco:spawn(actor)"
       "m = new('Matrix44')");
    TestActor* a = global_object<TestActor>("a");
    TestActor* b = global_object<TestActor>("b");
    ASSERT_TRUE(a && b);
    // Calling `update` from C++ on a spawned instance runs the script override. `calls[1]` holding
    // two entries shows the override gets only `dt` and no self.
    a->update(0.25f);
    b->update(0.5f);
    a->render(global_object<Matrix44>("m"));
    // A null `Matrix44*` arrives as nil. The trailing nil adds nothing to the table, hence
    // `#calls[4] == 1`.
    b->render(nullptr);
    a->init();  // not overridden: the class's own operation runs
    EXPECT_EQ(a->log, "init;");
    // The overrides replace the C++ bodies, so `b`'s own `update` and `render` never wrote to its
    // log.
    EXPECT_EQ(b->log, "");
    ok("assert(#calls == 4)"
       "assert(calls[1][1] == 'update' and calls[1][2] == 0.25 and #calls[1] == 2)"
       "assert(calls[2][2] == 0.5)"
       "assert(calls[3][1] == 'render' and calls[3][2] == m)"
       "assert(calls[4][1] == 'render' and #calls[4] == 1)");
    // Calls made from scripts go through the same dispatch.
    ok("a:update(3) assert(calls[5][2] == 3)");
    // Spawned instances keep the class's own `TypeInfo` and print under its name.
    EXPECT_EQ(a->typeinfo(), &TestActor::Type);
    EXPECT_EQ(eval("tostring(a)").rfind("TestActor: ", 0), 0u);
    // `TestActor`'s constructor stores its argument in `context`, which shows that `spawn` passes
    // its argument to the constructor.
    EXPECT_EQ(a->context, actor) << "the spawn argument reaches the constructor";
}

// The override is looked up at call time. Replacing it later changes what an instance spawned
// earlier runs, and `log` stays empty because the C++ `init` never runs.
TEST_F(MetaclassTest, OverrideAfterSpawnReachesEarlierInstances) {
    ok("mco = actor:metaclass_object() early = mco:spawn(actor)"
       "mco:override('init', function() calls[#calls + 1] = 'first' end)");
    TestActor* early = global_object<TestActor>("early");
    early->init();
    ok("mco:override('init', function() calls[#calls + 1] = 'second' end)");
    early->init();
    EXPECT_EQ(early->log, "");
    ok("assert(calls[1] == 'first' and calls[2] == 'second' and #calls == 2)");
}

// Overrides belong to one metaclass object. Instances from `two`, and the plain `actor`, still run
// `TestActor::update`.
TEST_F(MetaclassTest, MetaclassObjectsAreIndependent) {
    ok("one = actor:metaclass_object() two = actor:metaclass_object()"
       "one:override('update', function(dt) calls[#calls + 1] = 'one' end)"
       "from_one = one:spawn(actor) from_two = two:spawn(actor)");
    global_object<TestActor>("from_one")->update(1);
    global_object<TestActor>("from_two")->update(1);
    actor->update(1);
    EXPECT_EQ(global_object<TestActor>("from_two")->log, "update;");
    EXPECT_EQ(actor->log, "update;");
    ok("assert(#calls == 1 and calls[1] == 'one')");
}

// `jump` exists only on `TestActorChild`, and it can be overridden and reached from a script.
// `render`, which is not overridden, still runs the C++ body and writes `render;`.
TEST_F(MetaclassTest, SubclassesInheritTheInterceptions) {
    ok("child = new('TestActorChild') mco = child:metaclass_object()"
       "mco:override('update', function(dt) calls[#calls + 1] = 'update ' .. dt end)"
       "mco:override('jump', function(h) calls[#calls + 1] = 'jump ' .. h end)"
       "s = mco:spawn(child)"
       "s:jump(4)");
    TestActorChild* s = global_object<TestActorChild>("s");
    s->update(2);
    s->render(nullptr);
    EXPECT_EQ(s->log, "render;");
    EXPECT_EQ(s->typeinfo(), &TestActorChild::Type);
    ok("assert(calls[1] == 'jump 4' and calls[2] == 'update 2' and #calls == 2)");
}

// The count is traced step by step. After `metaclass_object` the userdata holds 1 and the test's
// hold makes 2. Each spawn adds 1, giving 4. Collecting the `mco` userdata gives 3. Destroying
// both instances drops their holds, giving 1.
TEST_F(MetaclassTest, MetaclassObjectLivesWhileAnythingRefersToIt) {
    const int before = TestActor::destroyed;
    ok("mco = actor:metaclass_object()");
    MetaclassObject* m = global_object<MetaclassObject>("mco");
    m->reference();  // the test's own hold, to watch the count
    EXPECT_EQ(m->refcount, 2) << "the userdata is the only other owner";
    ok("x = mco:spawn(actor) y = mco:spawn(actor)");
    EXPECT_EQ(m->refcount, 4);
    ok("mco = nil");
    collect();
    EXPECT_EQ(m->refcount, 3) << "the spawned instances keep it";
    ok("x = nil y = nil");
    collect();
    EXPECT_EQ(TestActor::destroyed, before + 2);
    EXPECT_EQ(m->refcount, 1);
    m->release();  // last reference: destroyed (ASan checks nothing leaks)
}

// The error raised inside the override comes out of the script's `a:update(7)` call as that call's
// error.
TEST_F(MetaclassTest, ErrorsInOverridesReachTheCallingScript) {
    ok("mco = actor:metaclass_object()"
       "mco:override('update', function(dt) error('override failed at ' .. dt) end)"
       "a = mco:spawn(actor)");
    std::string error = run("a:update(7)");
    EXPECT_NE(error.find("override failed at 7"), std::string::npos) << error;
}

// The first error is caught by `pcall` inside the coroutine and handed out through `yield`. The
// second is uncaught, so it ends the coroutine and `resume` returns false with the message.
TEST_F(MetaclassTest, OverrideErrorsStayInsideTheCoroutineThatCalled) {
    ok("mco = actor:metaclass_object()"
       "mco:override('update', function(dt) error('boom ' .. dt) end)"
       "a = mco:spawn(actor)"
       // The first call resolves the method name, later ones use the cache.
       "co = coroutine.create(function()"
       "  local ok, err = pcall(function() a:update(2) end)"
       "  coroutine.yield(ok, err)"
       "  a:update(3)"
       "end)"
       "local r1, ok1, err1 = coroutine.resume(co)"
       "assert(r1 and not ok1 and err1:find('boom 2'), tostring(err1))"
       "local r2, err2 = coroutine.resume(co)"
       "assert(not r2 and err2:find('boom 3'), tostring(err2))");
}

TEST_F(MetaclassTest, ScriptErrorsForUnsupportedUses) {
    TestValues* t = new TestValues();
    // The handle's target is null, so using it as an object gives "object is no longer valid".
    TestHandle* dead = new TestHandle(nullptr);
    set_global("t", t);
    set_global("dead", dead);
    t->release();
    dead->release();
    // `override` is fetched as a plain value so the cases can call it with a wrong or nil first
    // argument.
    ok("plain = new('Object') mco = actor:metaclass_object() override = mco.override");
    struct Case {
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"plain:metaclass_object()", "`Object' has no metaclass support"},
        {"mco:metaclass_object()", "`MetaclassObject' has no metaclass support"},
        {"actor.metaclass_object(nil)", "metaclass_object needs an engine object, got nil"},
        {"mco:spawn(nil)", "spawn needs an engine object, got nil"},
        {"mco:spawn()", "spawn needs an engine object, got nil"},
        {"mco:spawn(5)", "bad argument #1 to 'spawn' (engine object expected, got number)"},
        {"mco:spawn(dead)", "object is no longer valid"},
        {"mco:override('update', 5)", "expected function"},
        {"mco:override(nil, print)", "string expected, got nil"},
        {"override(actor, 'update', print)", "TestActor is not a kind of MetaclassObject"},
        {"override(nil, 'update', print)", "metaclass object expected, got nil"},
    };
    // Each call must fail, and its error must contain the expected text.
    for (const Case& c : cases) {
        std::string error = run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    // A class with metaclass support that is not an actor spawns fine.
    ok("vm = t:metaclass_object() spawned = vm:spawn(t) spawned:f(2)");
}

// `Matrix44` has no overridable operations, yet its metaclass object still spawns a working
// `Matrix44`. `identity` sets `m[0]` to 1.
TEST_F(MetaclassTest, ClassesWithoutOverridableOperationsSpawnPlainInstances) {
    ok("mm = new('Matrix44'):metaclass_object() s = mm:spawn(actor) s:identity()");
    Matrix44* s = global_object<Matrix44>("s");
    EXPECT_EQ(s->m[0], 1.0f);
    EXPECT_EQ(s->typeinfo(), &Matrix44::Type);
}

// A misspelt or non-overridable name is the script's mistake: a script
// error naming the class and the name, which pcall catches, and the
// metaclass object keeps the overrides it had.
TEST_F(MetaclassTest, OverrideOfAnUnknownOrNonVirtualNameIsAScriptError) {
    // `mm` checks a class with no overridable operations at all.
    ok("mco = actor:metaclass_object() mm = new('Matrix44'):metaclass_object()");
    const struct {
        const char* code;
        const char* error;
    } cases[] = {
        {"mco:override('mass', print)", "mass is not virtual"},
        {"mco:override('fly', print)", "fly does not exist"},
        {"mm:override('identity', print)", "identity is not virtual"},
        // The overridable name of a subclass is unknown to its parent.
        {"mco:override('jump', print)", "jump does not exist"},
    };
    // `run` returns the error text, which must contain the class's name and the expected reason.
    for (const auto& c : cases) EXPECT_NE(run(c.code).find(c.error), std::string::npos) << c.code;
}

}  // namespace
