// Surfaces of the test classes, declared the way engine classes declare theirs.
#include "test_classes.h"

#include <cstring>

// Each destructor below increments its class's counter, so a test reads the counter before and
// after a collection to see how many instances were destroyed.
int TestValues::destroyed = 0;
int TestActor::destroyed = 0;
int TestOwned::destroyed = 0;

// `text` is freed and `transform_` released because `set_transform` took a reference on it.
// `matrix` is left alone because it holds no counted reference.
TestValues::~TestValues() {
    free_lstring(text);
    if (transform_) transform_->release();
    ++destroyed;
}

// The new matrix is referenced before the old one is released. If `m` is the current `transform_`
// and holds its only reference, releasing first could destroy it before it is stored again.
void TestValues::set_transform(Matrix44* m) {
    if (m) m->reference();
    if (transform_) transform_->release();
    transform_ = m;
}

// `s` must not be null. Each comparison adds 0 or 1, so `count_char('a', "banana")` counts 3.
int TestValues::count_char(char ch, const char* s) {
    int n = 0;
    for (; *s; ++s) n += *s == ch;
    return n;
}

// As in the fixture's `Lnew`, the count starts at 0. The reference taken when the result is pushed
// to a script is then its only owner.
Matrix44* TestValues::make_identity() {
    Matrix44* m = new Matrix44();
    m->identity();
    m->refcount = 0;
    return m;
}

// `self` is the object's stack index, and every value above it is summed. For `t:sum(1, 2, 3)`,
// `self` is 1, `k` runs from 2 to 4, and the call returns 6 and 3. A non-number raises a Lua
// error.
int TestValues::sum(lua_State* L, int self) {
    double total = 0;
    int n = 0;
    for (int k = self + 1; k <= lua_gettop(L); ++k, ++n) total += luaL_checknumber(L, k);
    lua_pushnumber(L, total);
    lua_pushinteger(L, n);
    return 2;
}

// Coordinates are truncated to ints, so `({1, 2}, 3)` gives `"1,2x3"`.
void TestValues::record(Vector_ p, int n) {
    journal.push_back(std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) +
                      "x" + std::to_string(n));
}

void TestValues::stamp(Matrix44* m) { journal.push_back(m ? "matrix" : "nil"); }

// `pick` is listed with the signature `int(float)`, which selects one of its two overloads.
ZCLASS(TestValues, Object)
    ZPROPERTY(f)
    ZPROPERTY(i)
    ZPROPERTY(l)
    ZPROPERTY(v)
    ZPROPERTY(r)
    ZPROPERTY(c)
    ZPROPERTY(text)
    ZPROPERTY(matrix)
    ZGETSET(pos, get_pos, set_pos)
    ZGETSET(area, get_area, set_area)
    ZGETSET(name, get_name, set_name)
    ZGETSET(transform, get_transform, set_transform)
    ZMETHOD(add)
    ZMETHOD(count_char)
    ZMETHOD(positive)
    ZMETHOD(scaled)
    ZMETHOD(class_name)
    ZMETHOD(make_identity)
    ZMETHOD(brighter)
    ZMETHOD_SIG(pick, int(float))
    ZRAW(sum)
    ZFRAMEBOUND(record)
    ZFRAMEBOUND(stamp)
ZCLASS_END

ZCLASS(TestActor, Object)
    ZMETHOD(init)
    ZMETHOD(update)
    ZMETHOD(render)
    ZMETHOD(mass)
ZCLASS_END

ZCLASS(TestActorChild, TestActor)
    ZMETHOD(jump)
ZCLASS_END

ZCLASS(TestOwned, Object)
    ZUNCOLLECTED
    ZPROPERTY(delete_me)
    ZPROPERTY_NAMED("key", delete_me)  // hidden by the metatable's own "key"
ZCLASS_END

Object* TestOwnedChild::CreateInstance(Object* arg) {
    // An instance made here has `delete_me` equal to 2 instead of the default 0.
    TestOwnedChild* c = new TestOwnedChild(arg);
    c->delete_me = 2;
    return c;
}

ZCLASS_OWN_FACTORY(TestOwnedChild, TestOwned)
ZCLASS_END

ZCLASS(TestHandle, Object)
ZCLASS_END
