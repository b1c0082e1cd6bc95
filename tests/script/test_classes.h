// Classes declared only for the script tests: one with a property of every
// value type and methods of the three kinds, a family with overridable
// operations, a class scripts never collect, and a handle.
#pragma once

#include <string>
#include <vector>

#include "core/matrix.h"
#include "script/ooc.h"

class TestValues : public Object {
    ZREFLECTED
    explicit TestValues(void* = nullptr) {}
    ~TestValues() override;

    // Fields.
    float f = 0;
    int i = 0;
    long l = 0;
    Vector_ v{0, 0};
    Rect_ r{0, 0, 0, 0};
    Color c{0, 0, 0, 0};
    LString* text = nullptr;
    Matrix44* matrix = nullptr;  // no counted reference of its own

    // Getter and setter pairs.
    Vector_ pos_{0, 0};
    int pos_sets = 0;
    Vector_ get_pos() const { return pos_; }
    void set_pos(Vector_ p) {
        pos_ = p;
        ++pos_sets;
    }
    Rect_ area_{0, 0, 0, 0};
    void get_area(Rect_* out) const { *out = area_; }
    void set_area(const Rect_* a) { area_ = *a; }
    std::string name_;
    const char* get_name() const { return name_.c_str(); }
    void set_name(const char* n) { name_ = n; }
    // Takes a reference on the new matrix and releases the old one.
    Matrix44* transform_ = nullptr;
    Matrix44* get_transform() const { return transform_; }
    void set_transform(Matrix44* m);

    // Immediate methods.
    int calls = 0;
    float add(float a, float b) {
        ++calls;
        return a + b;
    }
    int count_char(char ch, const char* s);
    bool positive(long x) { return x > 0; }
    Vector_ scaled(const Vector_* p, float s) { return Vector_{p->x * s, p->y * s}; }
    const char* class_name(TypeInfo* t) { return t->name(); }
    Matrix44* make_identity();
    Color brighter(Color col) { return Color{col.r * 2, col.g * 2, col.b * 2, col.a}; }
    int pick(int n) { return n * 10; }
    int pick(float x) { return static_cast<int>(x); }
    // Raw: sums the numbers after the object, returns the sum and the count.
    int sum(lua_State* L, int self);
    // Frame-bound: appends to `journal` when the renderer runs the call.
    void record(Vector_ p, int n);
    void stamp(Matrix44* m);
    std::vector<std::string> journal;

    static int destroyed;
};

class TestActor : public Object {
    ZREFLECTED
    explicit TestActor(void* arg = nullptr) : context(arg) {}
    ~TestActor() override { ++destroyed; }

    void* context;
    std::string log;
    virtual void init() { log += "init;"; }
    virtual void update(float) { log += "update;"; }
    virtual void render(Matrix44*) { log += "render;"; }
    float mass() { return 3; }

    static int destroyed;
};

ZOVERRIDES(TestActor, Object)
    ZOVERRIDE0(6, init)
    ZOVERRIDE1(7, update, float)
    ZOVERRIDE1(9, render, Matrix44*)
ZOVERRIDES_END

// Inherits the interception of TestActor's operations and adds its own.
class TestActorChild : public TestActor {
    ZREFLECTED
    explicit TestActorChild(void* arg = nullptr) : TestActor(arg) {}
    virtual void jump(int height) { log += "jump " + std::to_string(height) + ";"; }
};

ZOVERRIDES(TestActorChild, TestActor)
    ZOVERRIDE1(10, jump, int)
ZOVERRIDES_END

// Owned by the engine: script collection never destroys it or its subclasses.
class TestOwned : public Object {
    ZREFLECTED
    explicit TestOwned(void* = nullptr) {}
    ~TestOwned() override { ++destroyed; }
    int delete_me = 0;
    static int destroyed;
};

class TestOwnedChild : public TestOwned {
    ZREFLECTED
    explicit TestOwnedChild(void* arg = nullptr) : TestOwned(arg) {}
};

// Stands for another object until that object goes.
class TestHandle : public Object {
    ZREFLECTED
    explicit TestHandle(void* target = nullptr) : target(static_cast<Object*>(target)) {}
    Object* target;
    Object* dereference() override { return target; }
};
