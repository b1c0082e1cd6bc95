// Value conversions through properties and method arguments and results:
// every registered property round-trips, every rule's error text, and a
// failing store leaves the property and what it refers to untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "script_fixture.h"
#include "test_classes.h"

namespace {

// Renders a script value for comparison: numbers with %.17g, tables as
// {a,b,...}, strings quoted with embedded NULs shown as \0.
const char* kShow = R"(
function show(x)
  if type(x) == "table" then
    local parts = {}
    for k = 1, #x do parts[k] = show(x[k]) end
    return "{" .. table.concat(parts, ",") .. "}"
  elseif type(x) == "string" then
    return '"' .. x:gsub("%z", "\\0") .. '"'
  elseif type(x) == "number" then
    return string.format("%.17g", x)
  elseif type(x) == "userdata" then
    return (tostring(x):gsub(": .*", ""))  -- the class, without the address
  end
  return tostring(x)
end)";

// Each test gets a TestValues `t` and an identity Matrix44 `m`. After SetUp, both are held only by
// their script userdata.
class ValuesTest : public ScriptTest {
protected:
    TestValues* t = nullptr;
    Matrix44* m = nullptr;

    void SetUp() override {
        ScriptTest::SetUp();
        // Loads the show() helper that the tests use to print values for comparison.
        ok(kShow);
        t = new TestValues();
        set_global("t", t);
        m = new Matrix44();
        m->identity();
        set_global("m", m);
        // Both objects are released only after set_global has given their userdata a reference, so
        // each count goes from 2 to 1 rather than to 0.
        t->release();  // the script's userdata owns them now
        m->release();
    }
};

// Each case stores a value through the property's method, then reads it back through show().
TEST_F(ValuesTest, EveryPropertyRoundTrips) {
    struct Case {
        const char* property;
        const char* value;  // a script expression
        const char* shown;  // show() of what reads back
    };
    const Case cases[] = {
        {"f", "2.5", "2.5"},
        {"i", "-7", "-7"},
        {"l", "123456789012", "123456789012"},
        {"v", "{1.5, -2}", "{1.5,-2}"},
        {"r", "{1, 2, 3, 4}", "{1,2,3,4}"},
        {"c", "{0.25, 0.5, 0.75, 1}", "{0.25,0.5,0.75,1}"},
        {"text", "'a\\0b'", "\"a\\0b\""},
        {"matrix", "m", "Matrix44"},
        {"pos", "{3, 4}", "{3,4}"},
        {"area", "{-1, -2, 5, 6}", "{-1,-2,5,6}"},
        {"name", "'zinder'", "\"zinder\""},
        {"transform", "m", "Matrix44"},
    };
    std::set<std::string> covered;
    for (const Case& c : cases) {
        covered.insert(c.property);
        // For the first case this builds "t:f(2.5)".
        ok(std::string("t:") + c.property + "(" + c.value + ")");
        EXPECT_EQ(eval(std::string("show(t:") + c.property + "())"), c.shown) << c.property;
    }
    // Every registered TestValues property must have a case above, so adding a property without a
    // round-trip case fails here.
    for (const auto& entry : TestValues::Type.properties)
        EXPECT_TRUE(covered.count(entry.first)) << "no round-trip case for " << entry.first;

    // What the engine side holds.
    EXPECT_EQ(t->f, 2.5f);
    EXPECT_EQ(t->l, 123456789012L);
    ASSERT_NE(t->text, nullptr);
    // The length 3 counts the embedded NUL.
    EXPECT_EQ(t->text->length, 3u);
    // The four bytes compared include the trailing terminator after "a\0b".
    EXPECT_EQ(memcmp(t->text->chars(), "a\0b", 4), 0);
    EXPECT_EQ(t->matrix, m);
    EXPECT_EQ(t->pos_.x, 3.0f);
    EXPECT_EQ(t->area_.maxy, 6.0f);
    EXPECT_EQ(t->name_, "zinder");
    EXPECT_EQ(eval("t:matrix() == m and t:transform() == m"), "true");
}

// Each store is followed by a read of the same property. Booleans become 1 and 0, 2.9 becomes 2,
// numeric strings convert, numbers become strings, nil clears object fields, and extra vector
// elements are ignored.
TEST_F(ValuesTest, ConversionRules) {
    struct Case {
        const char* store;  // a property store
        const char* read;   // expected show() of the property afterwards
    };
    const Case cases[] = {
        {"t:i(true)", "1"},          {"t:i(false)", "0"},          {"t:i(2.9)", "2"},
        {"t:i('12')", "12"},         {"t:f('0.5')", "0.5"},        {"t:l(-3)", "-3"},
        {"t:text(42)", "\"42\""},    {"t:name(7)", "\"7\""},       {"t:matrix(nil)", "nil"},
        {"t:transform(nil)", "nil"}, {"t:v({1, 2, 99})", "{1,2}"},
    };
    for (const Case& c : cases) {
        ok(c.store);
        // The property name lies between "t:" and "(". For "t:i(true)", find gives 3 and substr(2,
        // 1) gives "i".
        std::string property = std::string(c.store).substr(2, std::string(c.store).find('(') - 2);
        EXPECT_EQ(eval("show(t:" + property + "())"), c.read) << c.store;
    }
}

// Every property first gets a known value. The string pointer, the pos setter count and the
// matrix's count are noted so that the failing stores can be shown to change none of them.
TEST_F(ValuesTest, FailingStoresRaiseAndChangeNothing) {
    ok("t:i(5) t:l(6) t:f(1) t:v({7, 8}) t:r({1, 1, 2, 2}) t:c({1, 1, 1, 1}) t:text('keep') "
       "t:name('kept') t:pos({9, 9}) t:area({0, 0, 1, 1}) t:matrix(m) t:transform(m)");
    LString* text = t->text;
    const int pos_sets = t->pos_sets;
    const int matrix_refs = m->refcount;

    struct Case {
        const char* store;
        const char* error;  // expected in the message
    };
    // Integers are range-checked before conversion: 2^32 + 5 is 4294967301, outside the 32-bit
    // range. For l the bound is 2^53, 9007199254740992.
    const Case cases[] = {
        {"t:l(true)", "number expected, got boolean"},
        {"t:i('x')", "number expected, got string"},
        // Numbers the run time would wrap or leave undefined as integers.
        {"t:i(0/0)", "an integer from -2147483648 to 2147483647 expected, got nan"},
        {"t:i(1/0)", "an integer from -2147483648 to 2147483647 expected, got inf"},
        {"t:i(2^32 + 5)", "an integer from -2147483648 to 2147483647 expected, got 4294967301"},
        {"t:l(-1e300)", "an integer from -9007199254740992 to 9007199254740992 expected"},
        {"t:f({})", "number expected, got table"},
        {"t:v(3)", "bad value for property 'v' of TestValues (vector expected, got number"},
        {"t:v({1})", "vector expected, got a table with only 1 number"},
        {"t:pos({1})", "vector expected, got a table with only 1 number"},
        {"t:pos('x')", "vector expected, got string"},
        {"t:r(5)", "rect expected, got number"},
        {"t:r({1, 2, 3})", "rect expected, got a table with only 3 numbers"},
        {"t:area(false)", "rect expected, got boolean"},
        {"t:c('red')", "colour expected, got string"},
        {"t:c({1, 2, 'x', 4})", "colour expected, got a table with a string at [3]"},
        {"t:text({})", "string expected, got table"},
        {"t:text(nil)", "string expected, got nil"},
        {"t:name(true)", "string expected, got boolean"},
        {"t:matrix(t)", "TestValues is not a kind of Matrix44"},
        {"t:matrix(3)", "bad value for property 'matrix' of TestValues (Matrix44 expected, got number)"},
        {"t:transform(io.stdout)", "Matrix44 expected, got a userdata that is not an engine object"},
        {"t:transform(t)", "TestValues is not a kind of Matrix44"},
    };
    for (const Case& c : cases)
        EXPECT_NE(run(c.store).find(c.error), std::string::npos) << c.store << ": " << run(c.store);

    EXPECT_EQ(eval("show({t:i(), t:l(), t:f(), t:v(), t:r(), t:c(), t:text(), t:name()})"),
              "{5,6,1,{7,8},{1,1,2,2},{1,1,1,1},\"keep\",\"kept\"}");
    EXPECT_EQ(eval("show({t:pos(), t:area()})"), "{{9,9},{0,0,1,1}}");
    // Pointer equality shows that no failing text store freed or replaced the existing LString.
    EXPECT_EQ(t->text, text) << "the old string must not be released";
    EXPECT_EQ(t->pos_sets, pos_sets) << "the setter must not run";
    EXPECT_EQ(t->matrix, m);
    EXPECT_EQ(t->transform_, m);
    // Neither matrix nor transform took or dropped a reference on m during the failing stores.
    EXPECT_EQ(m->refcount, matrix_refs) << "no reference taken or dropped";
}

// The spare Matrix44 loses its metatable only for the pcall and gets it back afterwards. The store
// is called through pcall so its error can be read as `err`.
TEST_F(ValuesTest, ObjectWithoutMetatableIsRejected) {
    ok("local spare = new('Matrix44') "
       "local mt = getmetatable(spare) debug.setmetatable(spare, nil) "
       "ok, err = pcall(t.matrix, t, spare) debug.setmetatable(spare, mt)");
    EXPECT_EQ(eval("ok"), "false");
    EXPECT_NE(eval("err").find("Matrix44 expected, got an engine object without its metatable"),
              std::string::npos)
        << eval("err");
}

// m starts at 1, held by its userdata. transform takes a reference (1 to 2), replacing it with m2
// releases m (back to 1) and takes one on m2 (2).
TEST_F(ValuesTest, SetterTakesAReferenceAndReleasesThePrevious) {
    ok("m2 = new('Matrix44')");
    // The comma operator pushes the global first, so LCcheck_object reads it at index -1.
    Matrix44* m2 = static_cast<Matrix44*>(LCcheck_object(L, (lua_getglobal(L, "m2"), -1)));
    lua_pop(L, 1);
    EXPECT_EQ(m->refcount, 1);
    ok("t:transform(m)");
    EXPECT_EQ(m->refcount, 2);
    ok("t:transform(m2)");
    EXPECT_EQ(m->refcount, 1);
    EXPECT_EQ(m2->refcount, 2);
    // A plain field keeps no reference of its own.
    ok("t:matrix(m)");
    EXPECT_EQ(m->refcount, 1);
}

// Each expression's result goes through show(). sum returns two values, the total and how many
// numbers it got, so it is wrapped in a table: {6.5, 3}, and {0, 0} for no arguments.
TEST_F(ValuesTest, MethodArgumentsAndResults) {
    struct Case {
        const char* expr;
        const char* shown;
    };
    const Case cases[] = {
        {"t:add(1.25, 2)", "3.25"},
        {"t:count_char('a', 'banana')", "3"},
        {"t:positive(5)", "true"},
        {"t:positive(-5)", "false"},
        {"t:scaled({1, 2}, 3)", "{3,6}"},
        {"t:class_name('TestActor')", "\"TestActor\""},
        {"t:brighter({0.25, 0.5, 0, 1})", "{0.5,1,0,1}"},
        {"t:pick(2.75)", "2"},
        {"t:make_identity()", "Matrix44"},
        {"{t:sum(1, 2, 3.5)}", "{6.5,3}"},
        {"{t:sum()}", "{0,0}"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval("show(" + std::string(c.expr) + ")"), c.shown) << c.expr;
}

// Every bad argument is rejected before the method body runs, so calls stays 0. The single good
// add call then moves it to 1, showing that the counter does count.
TEST_F(ValuesTest, BadMethodArgumentsRaiseAndTheMethodIsNotCalled) {
    struct Case {
        const char* call;
        const char* error;
    };
    const Case cases[] = {
        {"t:add('x', 1)", "bad argument #1 to 'add' (number expected, got string)"},
        {"t:add(1)", "number expected, got no value"},
        {"t:count_char('ab', 'abc')", "is not a single character string"},
        {"t:count_char(1, 'abc')", "is not a single character string"},
        {"t:count_char('a', {})", "string expected, got table"},
        {"t:positive(true)", "number expected, got boolean"},
        {"t:scaled(1, 2)", "bad argument #1 to 'scaled' (vector expected, got number"},
        {"t:class_name('Nope')", "`Nope' does not name a registered type"},
        {"t:brighter({1, 2, 3})", "colour expected, got a table with only 3 numbers"},
        {"t:sum(1, 'x')", "number expected, got string"},
    };
    for (const Case& c : cases) {
        std::string error = run(c.call);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.call << ": " << error;
    }
    EXPECT_EQ(t->calls, 0);
    ok("t:add(1, 2)");
    EXPECT_EQ(t->calls, 1);
}

// The mistakes game makers make most, each with a message that names the
// argument as the script wrote it (or the property being stored), what was
// expected, what came instead, and for a table how to write it.
TEST_F(ValuesTest, CommonMistakesGetMessagesThatSayWhatToWrite) {
    // `gone` is deleted on the C++ side while the script still holds its userdata, so the last two
    // cases see a deleted Matrix44.
    ok("actor = new('TestActor') gone = new('Matrix44')");
    delete global_object<Matrix44>("gone");  // its owner deleted it; the script still holds it
    struct Case {
        const char* code;
        const char* error;  // expected in the message
    };
    // Argument numbers count from after the object, so a missing second add argument is #2. Self
    // given as a number reports #1 with a hint to use obj:add(...).
    const Case cases[] = {
        // Vectors, colours and rects are arrays of numbers.
        {"t:v({x = 1, y = 2})",
         "bad value for property 'v' of TestValues (vector expected, got a table with keys x, y; write {1, 2})"},
        {"t:scaled({x = 1.5, y = -2}, 3)",
         "bad argument #1 to 'scaled' (vector expected, got a table with keys x, y; write {1.5, -2})"},
        {"t:scaled({x = 1}, 3)",
         "(vector expected, got a table with keys x; write a vector as an array of two numbers {x, y}, such as {3, 4})"},
        {"t:pos(3, 4)", "(vector expected, got number; write a vector as an array of two numbers {x, y}"},
        {"t:scaled({1}, 3)", "(vector expected, got a table with only 1 number;"},
        {"t:scaled({}, 3)", "(vector expected, got an empty table;"},
        {"t:scaled({[2] = 1}, 3)", "(vector expected, got a table with nothing at [1];"},
        {"t:scaled({{1, 2}}, 3)", "(vector expected, got a table with a table at [1];"},
        {"t:scaled({1, 'two'}, 3)", "(vector expected, got a table with a string at [2];"},
        {"t:c({r = 1, g = 0, b = 0, a = 1})",
         "(colour expected, got a table with keys r, g, b, a; write {1, 0, 0, 1})"},
        {"t:brighter({1, 0, 0})",
         "bad argument #1 to 'brighter' (colour expected, got a table with only 3 numbers; write a colour as an "
         "array of four numbers {r, g, b, a}, such as {1, 0.5, 0, 1})"},
        {"t:area({x = 0, y = 0, w = 8, h = 8})",
         "bad value for property 'area' of TestValues (rect expected, got a table with keys h, w, x, y; write a "
         "rect as an array of four numbers, such as {0, 0, 64, 32})"},
        // Arguments count as the script wrote them: after the object.
        {"t:scaled({1, 2}, 'three')", "bad argument #2 to 'scaled' (number expected, got string)"},
        {"t:add(1)", "bad argument #2 to 'add' (number expected, got no value)"},
        {"t.add(1, 2)",
         "bad argument #1 to 'add' (method `add' needs a `TestValues' object, got number; "
         "call it as obj:add(...))"},
        {"t:i('many')", "bad value for property 'i' of TestValues (number expected, got string)"},
        {"t:text({})", "bad value for property 'text' of TestValues (string expected, got table)"},
        {"t:count_char('ab', 'banana')",
         "bad argument #1 to 'count_char' (is not a single character string, got a string of 2 characters)"},
        // Class names and objects.
        {"t:class_name('testactor')",
         "bad argument #1 to 'class_name' (`testactor' does not name a registered type; did you mean `TestActor'?)"},
        {"t:class_name(TestActor)",
         "bad argument #1 to 'class_name' (class name (a string) expected, got nil)"},
        {"t:transform(actor)",
         "bad value for property 'transform' of TestValues (TestActor is not a kind of Matrix44)"},
        {"t:transform({})",
         "bad value for property 'transform' of TestValues (Matrix44 expected, got table)"},
        {"t:stamp(gone)", "bad argument #1 to 'stamp' (attempt to use a deleted Matrix44)"},
        {"gone:identity()", "calling 'identity' on bad self (attempt to use a deleted Matrix44)"},
    };
    // Every message must contain the expected text, and on failure both the code and the message
    // are printed.
    for (const Case& c : cases) {
        std::string error = run(c.code);
        EXPECT_NE(error.find(c.error), std::string::npos) << c.code << "\n  got: " << error;
    }
    EXPECT_EQ(t->calls, 0) << "no method ran";
}

// a and b share one userdata, so clearing both and collecting destroys the object exactly once.
TEST_F(ValuesTest, ScriptCreatedObjectsDieWithTheirLastUserdata) {
    const int before = TestValues::destroyed;
    ok("local a = new('TestValues') local b = a b = nil a = nil");
    collect();
    EXPECT_EQ(TestValues::destroyed, before + 1);

    // A result made with refcount 0 belongs to the script's userdata alone.
    ok("made = t:make_identity()");
    lua_getglobal(L, "made");
    Object* made = LCcheck_object(L, -1);
    lua_pop(L, 1);
    // make_identity's result has no other owner, so its userdata's reference is the only one,
    // giving 1.
    EXPECT_EQ(made->refcount, 1);
    ok("copy = made");
    // Assigning to copy shares the existing userdata, so the count stays 1.
    EXPECT_EQ(made->refcount, 1) << "copying a value makes no new userdata";
}

}  // namespace

// malloc_lstring copies the given bytes, embedded NULs included, and adds a terminating NUL.
// free_lstring accepts nullptr.
TEST(LString, HeapAndFrameCopiesKeepEveryByte) {
    LString* s = malloc_lstring("a\0b", 3);
    EXPECT_EQ(s->length, 3u);
    EXPECT_EQ(memcmp(s->chars(), "a\0b\0", 4), 0) << "bytes then a terminating NUL";
    free_lstring(s);
    free_lstring(nullptr);

    // A null source with zero length still gives a usable empty, terminated string.
    LString* empty = malloc_lstring(nullptr, 0);
    EXPECT_EQ(empty->length, 0u);
    EXPECT_STREQ(empty->chars(), "");
    free_lstring(empty);

    // The frame copy needs a renderer with an open frame arena, so one is installed and a frame is
    // begun.
    TestRenderer* r = install_queued_renderer();
    r->begin_frame();
    char* before = r->current_arena->top;
    LString* f = frame_alloc_lstring("frame", 5);
    // The string is placed at the arena's top as it was before the call.
    EXPECT_EQ(reinterpret_cast<char*>(f), before);
    // The top moved by at least lstring_block_size(5), the block for five bytes.
    EXPECT_GE(r->current_arena->top - before, static_cast<ptrdiff_t>(lstring_block_size(5)));
    EXPECT_STREQ(f->chars(), "frame");
    // The frame is ended and the renderer stepped once the frame string is no longer used.
    r->end_frame();
    r->step();
}
