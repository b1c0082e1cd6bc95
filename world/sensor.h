// CSensor: a component that owns one collision shape (a Box2D fixture) on
// its game object's body, built from a script's fixture table, and turns
// the shape's contacts into messages to its game object.
//
// The fixture table: {type = "rect" | "poly" | "circle" | "edge",
// density = 0, restitution = 0, friction = 0.2, category = 1,
// mask = 0xFFFF, group = 0, sensor = false, ...} with, by type:
// w and h (full size) and center for "rect"; points (3 to 8 vector tables)
// for "poly"; radius and center for "circle"; p1 and p2 for "edge". Lengths
// are in pixels, divided by 64 on the way in.
//
// Writing the table checks all of it before anything changes: a table that
// is wrong, or a shape the physics library would refuse (a degenerate
// polygon, a box or circle without area, an edge without length, numbers
// that are not finite or absurdly large), raises a script error and leaves
// the sensor with the shape it had. A good table replaces the previous
// shape. The fixture is registered in its world's contact listener while it
// exists; deleting the sensor destroys it.
#pragma once

#include <box2d/box2d.h>

#include "world/component.h"
#include "script/script_type.h"

class GO;
class CSensor;

// The "fixture" property's value: the component a fixture belongs to and
// the fixture (null until a shape was made). Only written from scripts;
// reading it back is a script error.
struct Fixture {
    Component* owner = nullptr;
    b2Fixture* fixture = nullptr;
};

template <>
struct zs::ScriptType<Fixture> {
    static const char* name() { return "fixture"; }
};
template <>
struct LuaValue<Fixture> {
    static void check(lua_State* L, Fixture* out, int index);
    static void push(lua_State* L, const Fixture& value);
};

class CSensor : public Component {
    ZREFLECTED
    Fixture fixture;
    int kind = 0;  // message kind of this sensor's contact messages

    explicit CSensor(GO* go);
    ~CSensor() override;

    // Post this sensor's contact message ("BEGIN" or "END", source: the
    // other game object's handle) to its own game object.
    void beginContact(GO* other);
    void endContact(GO* other);

    // The physics library destroyed the fixture together with its body.
    void fixture_gone() { fixture.fixture = nullptr; }

private:
    void post(GO* other, const char* content, unsigned length);
};
