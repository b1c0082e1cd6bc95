// Method kinds against real classes: the Matrix44 surface, the object
// position of a call, and frame-bound calls through the renderer's queue.
#include <gtest/gtest.h>

#include <cmath>

#include "script_fixture.h"
#include "test_classes.h"

namespace {

// Each test gets a `TestValues` global `t` whose script userdata is its only owner.
class MethodsTest : public ScriptTest {
protected:
    TestValues* t = nullptr;

    void SetUp() override {
        ScriptTest::SetUp();
        t = new TestValues();
        set_global("t", t);
        t->release();
    }
};

TEST_F(MethodsTest, Matrix44Surface) {
    ok("a = new('Matrix44') a:identity() a:rotation(math.pi / 2) "
       "b = new('Matrix44') b:orthographic_proj(0, 1280, 0, 720, -1, 1) "
       "p = a:multiply(b)");
    Matrix44* a = global_object<Matrix44>("a");
    Matrix44* b = global_object<Matrix44>("b");
    Matrix44* p = global_object<Matrix44>("p");
    ASSERT_TRUE(a && b && p);
    EXPECT_NE(p, a);
    EXPECT_NE(p, b);
    // A quarter-turn rotation puts 1 at `m[1]` and -1 at `m[4]`, within float tolerance.
    EXPECT_NEAR(a->m[1], 1.0f, 1e-6);
    EXPECT_NEAR(a->m[4], -1.0f, 1e-6);
    // For the range 0 to 1280 by 0 to 720, `m[0]` is 2/1280 and `m[13]` is -(720+0)/(720-0) = -1.
    EXPECT_FLOAT_EQ(b->m[0], 2.0f / 1280);
    EXPECT_FLOAT_EQ(b->m[13], -1.0f);
    // Exact equality holds because `multiply` must give the same floats as `operator*` on the same
    // operands.
    Matrix44 expected = *a * *b;
    for (int k = 0; k < 16; ++k) EXPECT_EQ(p->m[k], expected.m[k]) << k;
    EXPECT_EQ(p->refcount, 1) << "the product belongs to the script's userdata";
    EXPECT_EQ(eval("tostring(p)").rfind("Matrix44: ", 0), 0u);

    std::string error = run("a:multiply(t)");
    EXPECT_NE(error.find("TestValues is not a kind of Matrix44"), std::string::npos) << error;
    error = run("a:rotation('half')");
    EXPECT_NE(error.find("number expected, got string"), std::string::npos) << error;
}

TEST_F(MethodsTest, TheObjectPositionIsChecked) {
    // Fetched before the first call: the resolver's closure; after it: the
    // cached method closure. Both check what they are called with.
    ok("actor = new('TestActor') early = t.add t:add(0, 0) add = t.add assert(add ~= early)");
    struct Case {
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"add(nil, 1, 2)", "method `add' needs a `TestValues' object, got nil"},
        {"add()", "method `add' needs a `TestValues' object, got no value"},
        {"add(3, 1, 2)",
         "bad argument #1 to 'add' (method `add' needs a `TestValues' object, got number; call it as obj:add(...))"},
        {"add(actor, 1, 2)", "TestActor is not a kind of TestValues"},
        {"add(io.stdout, 1, 2)", "TestValues expected, got a userdata that is not an engine object"},
        {"early(nil, 1, 2)", "`add' needs an engine object, got nil"},
        {"early(actor, 1, 2)", "`TestActor' does not have property `add'"},
        {"t.nothing(5)", "`nothing' needs an engine object, got number"},
        {"t:nothing()", "`TestValues' does not have property `nothing'"},
    };
    for (const Case& c : cases) {
        std::string error = run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    // Every case failed before reaching `add`, so only `t:add(0, 0)` counted.
    EXPECT_EQ(t->calls, 1);
    // With a proper object in the first position, both the cached closure and the early one call
    // `add`.
    EXPECT_EQ(number("add(t, 1, 2)"), 3);
    EXPECT_EQ(number("early(t, 1, 3)"), 4);
}

TEST_F(MethodsTest, FrameBoundCallsRunInCommandOrder) {
    TestRenderer* r = install_queued_renderer();
    r->begin_frame();
    // Commands are counted from the baseline taken after `begin_frame`.
    const int queued = r->commands.count();
    ok("t:record({1, 2}, 3) t:stamp(nil) t:record({4, 5}, 6)");
    EXPECT_EQ(r->commands.count(), queued + 3);
    EXPECT_TRUE(t->journal.empty()) << "nothing runs before the renderer reaches it";
    // Engine code defers the same way.
    zs::defer<&TestValues::record>(t, Vector_{7, 8}, 9);
    r->end_frame();
    // Only `step` runs the queued records, and it runs them in queue order.
    r->step();
    EXPECT_EQ(t->journal, (std::vector<std::string>{"1,2x3", "nil", "4,5x6", "7,8x9"}));
}

TEST_F(MethodsTest, FrameBoundCallWithABadArgumentQueuesNothing) {
    TestRenderer* r = install_queued_renderer();
    r->begin_frame();
    // The matrix is created before the baseline, so its creation does not count as a queued call.
    ok("m = new('Matrix44')");
    const int queued = r->commands.count();
    char* top = r->current_arena->top;
    struct Case {
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"t:record(1, 2)", "bad argument #1 to 'record' (vector expected, got number"},
        {"t:record({1, 2}, 'x')", "number expected, got string"},
        {"t:record({1})", "vector expected, got a table with only 1 number"},
        {"t:stamp(t)", "TestValues is not a kind of Matrix44"},
        {"t.record(nil, {1, 2}, 3)", "method `record' needs a `TestValues' object, got nil"},
    };
    for (const Case& c : cases) {
        std::string error = run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    EXPECT_EQ(r->commands.count(), queued);
    // All arguments are checked before any frame memory is taken, so a failed call leaves the
    // arena top unchanged.
    EXPECT_EQ(r->current_arena->top, top) << "no frame memory taken";
    ok("t:stamp(m)");
    EXPECT_EQ(r->commands.count(), queued + 1);
    r->end_frame();
    r->step();
    EXPECT_EQ(t->journal, (std::vector<std::string>{"matrix"}));
}

// No frame is opened in this test, so a frame-bound call has nowhere to be recorded.
TEST_F(MethodsTest, FrameBoundCallOutsideAFrameIsAScriptError) {
    std::string error = run("t:record({1, 2}, 3)");
    EXPECT_NE(error.find("a deferred call needs an open render frame"), std::string::npos) << error;
}

TEST_F(MethodsTest, RecordsComeFromTheFrameArena) {
    TestRenderer* r = install_queued_renderer();
    r->begin_frame();
    const MethodInfo* record = TestValues::Type.method("record");
    lua_settop(L, 0);
    LCpush_lut(L, t);
    const Vector_ at{5, 6};
    LCpush_vector(L, &at);
    lua_pushinteger(L, 7);
    char* before = r->current_arena->top;
    // Index 1 is the object and the arguments lie above it. The record returned sits between the
    // arena top before and after the call.
    VoidFunction* f = record->LCframebind(L, 1);
    EXPECT_GE(reinterpret_cast<char*>(f), before);
    EXPECT_LT(reinterpret_cast<char*>(f), r->current_arena->top);
    // The stack is cleared before `invoke`, and the journal still reads `"5,6x7"`. The record
    // therefore keeps its own copies of the arguments.
    lua_settop(L, 0);
    f->invoke();
    EXPECT_EQ(t->journal, (std::vector<std::string>{"5,6x7"}));
    // The immediate kind builds the same record when asked.
    LCpush_lut(L, t);
    lua_pushnumber(L, 1);
    lua_pushnumber(L, 2);
    // Binding an immediate method only builds the record. `calls` stays 0 until `invoke`.
    VoidFunction* add = TestValues::Type.method("add")->LCframebind(L, 1);
    lua_settop(L, 0);
    EXPECT_EQ(t->calls, 0);
    add->invoke();
    EXPECT_EQ(t->calls, 1);
    // The frame opened at the start of the test is closed and stepped.
    r->end_frame();
    r->step();
}

}  // namespace
