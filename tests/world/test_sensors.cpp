// Sensors: fixture tables (every key, defaults, refused tables and shapes
// the physics library would assert on), replacing a shape, and contact
// messages between a falling body and the ground, also when the other game
// object goes away in the same step.
#include <gtest/gtest.h>

#include <cmath>

#include "world/contact_listener.h"
#include "world/sensor.h"
#include "support/game_test.h"

namespace {

// Adds two lookups to GameTest: one reads a sensor component through a script global, the other
// counts a body's fixtures. The count shows that removed or refused shapes leave nothing on the
// body.
class SensorTest : public GameTest {
protected:
    // The CSensor held by a script global.
    CSensor* sensor(const char* name) {
        lua_getglobal(L, name);
        Object* obj = LCcheck_object(L, -1);
        // Popping restores the stack to its starting depth; GameTest's TearDown expects it to be
        // empty.
        lua_pop(L, 1);
        return static_cast<CSensor*>(obj);
    }
    int fixture_count(b2Body* body) {
        int n = 0;
        // Walks the body's linked fixture list to its end, so a body with no fixtures gives 0.
        for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) ++n;
        return n;
    }
};

// One fixture table and the fixture it should build, with every expected property. Sizes in the
// tables are divided by 64 to get metres: w = 64, h = 32 gives half-extents 32 and 16, so a box
// from -0.5, -0.25 to 0.5, 0.25.
struct ShapeCase {
    const char* table;
    b2Shape::Type type;
    float lo_x, lo_y, hi_x, hi_y;  // bounding box in metres
    float density, friction, restitution;
    // Collision filter values as the library stores them; a table with no filter keys should give
    // category 1, mask 0xFFFF and group 0.
    int category, mask, group;
    bool is_sensor;
};

// The first row pins the defaults: density 0, friction 0.2, restitution 0, not a sensor. center
// shifts the shape: {32, 0} moves the 64-wide rect to x 0..1, and {64, 0} moves the 16-radius
// circle to 0.75..1.25. sensor = 0 still makes a sensor, because 0 is true in Lua.
const ShapeCase kShapes[] = {
    {"{type = 'rect', w = 64, h = 32}", b2Shape::e_polygon, -0.5f, -0.25f, 0.5f, 0.25f, 0, 0.2f, 0, 1, 0xFFFF,
     0, false},
    {"{type = 'rect', w = 64, h = 32, center = {32, 0}, density = 2, friction = 0.5, "
     "restitution = 0.25, category = 2, mask = 5, group = -3, sensor = true}",
     b2Shape::e_polygon, 0, -0.25f, 1, 0.25f, 2, 0.5f, 0.25f, 2, 5, -3, true},
    {"{type = 'circle', radius = 16}", b2Shape::e_circle, -0.25f, -0.25f, 0.25f, 0.25f, 0, 0.2f, 0, 1, 0xFFFF,
     0, false},
    {"{type = 'circle', radius = 16, center = {64, 0}, sensor = 0}", b2Shape::e_circle, 0.75f, -0.25f, 1.25f,
     0.25f, 0, 0.2f, 0, 1, 0xFFFF, 0, true},
    {"{type = 'poly', points = {{0, 0}, {64, 0}, {0, 64}}, sensor = false}", b2Shape::e_polygon, 0, 0, 1, 1,
     0, 0.2f, 0, 1, 0xFFFF, 0, false},
    // Entries after the first one that is not a table are ignored.
    {"{type = 'poly', points = {{0, 0}, {64, 0}, {0, 64}, 'stop', {640, 640}}}", b2Shape::e_polygon, 0, 0, 1,
     1, 0, 0.2f, 0, 1, 0xFFFF, 0, false},
    {"{type = 'poly', points = {{64, 0}, {45, 45}, {0, 64}, {-45, 45}, {-64, 0}, {-45, -45}, "
     "{0, -64}, {45, -45}}}",
     b2Shape::e_polygon, -1, -1, 1, 1, 0, 0.2f, 0, 1, 0xFFFF, 0, false},
    {"{type = 'edge', p1 = {0, 0}, p2 = {128, 64}}", b2Shape::e_edge, 0, 0, 2, 1, 0, 0.2f, 0, 1, 0xFFFF, 0,
     false},
};

TEST_F(SensorTest, FixtureTablesBuildTheShapeTheyDescribe) {
    start("function game_init() box = world:create_go() end\n");
    b2Body* body = nullptr;
    // Every case adds its sensor to the same game object and deletes it before the next case. Each
    // case therefore starts from a body with no fixtures.
    for (const ShapeCase& c : kShapes) {
        SCOPED_TRACE(c.table);
        ok(std::string("s = box:add_component('CSensor', {fixture = ") + c.table + "})");
        CSensor* s = sensor("s");
        ASSERT_NE(s->fixture.fixture, nullptr);
        b2Fixture* f = s->fixture.fixture;
        // All cases share one game object, so the body saved from the last case is the body
        // checked after the loop.
        body = s->go->physics_body();
        EXPECT_EQ(f->GetType(), c.type);
        b2AABB box;
        // With the identity transform the box is in body-local coordinates, so it can be compared
        // directly with the table's metres.
        f->GetShape()->ComputeAABB(&box, b2Transform(b2Vec2(0, 0), b2Rot(0)), 0);
        // Polygons carry the library's skin (twice the linear slop) around them.
        const float tol = 0.011f;
        EXPECT_NEAR(box.lowerBound.x, c.lo_x, tol);
        EXPECT_NEAR(box.lowerBound.y, c.lo_y, tol);
        EXPECT_NEAR(box.upperBound.x, c.hi_x, tol);
        EXPECT_NEAR(box.upperBound.y, c.hi_y, tol);
        EXPECT_FLOAT_EQ(f->GetDensity(), c.density);
        EXPECT_FLOAT_EQ(f->GetFriction(), c.friction);
        EXPECT_FLOAT_EQ(f->GetRestitution(), c.restitution);
        EXPECT_EQ(f->GetFilterData().categoryBits, c.category);
        EXPECT_EQ(f->GetFilterData().maskBits, c.mask);
        EXPECT_EQ(f->GetFilterData().groupIndex, c.group);
        EXPECT_EQ(f->IsSensor(), c.is_sensor);
        // The fixture's user data points back at its CSensor, so code that starts from a fixture
        // can reach the component.
        EXPECT_EQ(f->GetUserData().pointer, reinterpret_cast<uintptr_t>(s));
        World* w = first_world();
        // at() throws when the fixture is missing from the map, and a throw fails the test as
        // well.
        EXPECT_EQ(w->contact_listener->sensors.at(f), s);
        ok("s:delete_me(1)");
        // Deletion is only requested by delete_me; the 5 ms frame runs the step that removes the
        // fixture and its map entry.
        frame(5);
        EXPECT_EQ(w->contact_listener->sensors.count(f), 0u) << "a deleted sensor leaves the map";
    }
    // Shows that each deleted sensor took its fixture off the shared body.
    EXPECT_EQ(fixture_count(body), 0);
}

// message only needs to appear somewhere in the raised error, because the check uses find.
struct RefusedCase {
    const char* table;
    const char* message;
};

const RefusedCase kRefused[] = {
    {"5", "fixture table required"},
    {"{w = 1}", "string expected, got nil"},
    {"{type = 'box'}", "fixture type `box' is not recognized"},
    {"{type = 'rect', h = 1}", "rect fixture type requires a width (w)"},
    {"{type = 'rect', w = 1}", "rect fixture type requires a height (h)"},
    {"{type = 'rect', w = '1', h = 1}", "rect fixture type requires a width (w)"},
    {"{type = 'rect', w = 0, h = 1}", "rect fixture width and height must be positive finite"},
    {"{type = 'rect', w = 10, h = -1}", "rect fixture width and height must be positive finite"},
    {"{type = 'rect', w = 1/0, h = 1}", "rect fixture width and height must be positive finite"},
    {"{type = 'rect', w = 0/0, h = 1}", "rect fixture width and height must be positive finite"},
    {"{type = 'rect', w = 1e-4, h = 1e-4}", "too small or too large"},
    {"{type = 'rect', w = 1e30, h = 1}", "too small or too large"},
    {"{type = 'rect', w = 1, h = 1, center = {0/0, 0}}", "must be finite numbers"},
    {"{type = 'poly'}", "poly fixture requires point table"},
    {"{type = 'poly', points = {{0,0},{1,0},{2,1},{3,3},{2,5},{0,6},{-2,4},{-3,2},{-1,-1}}}",
     "poly fixture can not have more than 8 points"},
    {"{type = 'poly', points = {}}", "poly fixture needs at least 3 points, got 0"},
    {"{type = 'poly', points = {{0, 0}, {64, 0}}}", "poly fixture needs at least 3 points, got 2"},
    {"{type = 'poly', points = {{0, 0}, {32, 0}, {64, 0}}}", "enclose no area"},
    {"{type = 'poly', points = {{5, 5}, {5, 5}, {5, 5}, {5, 5}}}", "enclose no area"},
    {"{type = 'poly', points = {{0, 0}, {0.1, 0}, {0, 0.1}}}", "enclose no area"},
    {"{type = 'poly', points = {{0, 0}, {64, 0}, {64, 0.05}, {0.05, 0}}}", "enclose no area"},
    {"{type = 'poly', points = {{0, 0}, {64, 0}, {0/0, 64}}}", "must be finite numbers"},
    {"{type = 'poly', points = {{0, 0}, {64, 0}, {1/0, 64}}}", "must be finite numbers"},
    {"{type = 'poly', points = {{0, 0}, {64, 0}, {64}}}",
     "fixture field 'points', point [3]: vector expected, got a table with only 1 number"},
    {"{type = 'circle'}", "circle fixture type requires a radius"},
    {"{type = 'circle', radius = 0}", "radius must be a positive finite number"},
    {"{type = 'circle', radius = -3}", "radius must be a positive finite number"},
    {"{type = 'circle', radius = 1/0}", "radius must be a positive finite number"},
    {"{type = 'circle', radius = 3, center = {0, -1/0}}", "must be finite numbers"},
    {"{type = 'edge', p1 = {0, 0}}", "fixture field 'p2': vector expected, got nil"},
    {"{type = 'edge', p2 = {0, 0}}", "fixture field 'p1': vector expected, got nil"},
    {"{type = 'edge', p1 = {4, 4}, p2 = {4, 4}}", "edge fixture end points must be at least"},
    {"{type = 'edge', p1 = {0, 0}, p2 = {0/0, 4}}", "must be finite numbers"},
    {"{type = 'rect', w = 1, h = 1, density = 'heavy'}", "number expected, got string"},
    {"{type = 'rect', w = 1, h = 1, density = -1}", "fixture density must not be negative"},
    {"{type = 'rect', w = 1, h = 1, friction = 0/0}", "fixture friction must be a finite number"},
};

// A refused table raises its error and changes nothing: the sensor keeps
// the shape it had and the library never sees the bad one.
TEST_F(SensorTest, RefusedTablesRaiseTheirErrorAndKeepThePreviousShape) {
    // A 64 by 64 rect gives the sensor a valid shape. Every refused table below must leave this
    // shape in place.
    start(
        "function game_init()\n"
        "  box = world:create_go()\n"
        "  s = box:add_component('CSensor', {fixture = {type = 'rect', w = 64, h = 64}})\n"
        "end\n");
    CSensor* s = sensor("s");
    b2Fixture* before = s->fixture.fixture;
    ASSERT_NE(before, nullptr);
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.table);
        // run opens no frame of its own, so each attempt gets a FrameScope.
        FrameScope f;
        std::string message = run(std::string("s:fixture(") + c.table + ")");
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        // Each refusal is checked three ways: the same fixture pointer, still one fixture on the
        // body, and still one entry in the listener's map. A refusal that removed or added a shape
        // would change one of these.
        EXPECT_EQ(s->fixture.fixture, before);
        EXPECT_EQ(fixture_count(s->go->physics_body()), 1);
        EXPECT_EQ(first_world()->contact_listener->sensors.size(), 1u);
    }
    // A refused table in add_component leaves no component and no shape.
    FrameScope f;
    EXPECT_NE(
        run("box:add_component('CSensor', {fixture = {type = 'circle', radius = 0}})").find("radius must be"),
        std::string::npos);
    // The refused add left the body with only the original rect.
    EXPECT_EQ(fixture_count(s->go->physics_body()), 1);
    // Reading the fixture from a script raises this error, so the check relies only on the error
    // text.
    EXPECT_NE(run("return s:fixture()").find("don't know how to push Fixture"), std::string::npos);
}

TEST_F(SensorTest, WritingTheFixtureAgainReplacesTheShapeAndKeepsMassSound) {
    // Body type 2 is the library's dynamic body, so its mass comes from fixture densities.
    start(
        "function game_init()\n"
        "  box = world:create_go()\n"
        "  box:body_type(2)\n"
        "  s = box:add_component('CSensor', {fixture = {type = 'rect', w = 64, h = 64, "
        "density = 1}})\n"
        "end\n");
    CSensor* s = sensor("s");
    // A 64 by 64 rect is 1 by 1 metre, and at density 1 that gives mass 1.
    EXPECT_FLOAT_EQ(s->go->physics_body()->GetMass(), 1.0f);
    // The new shape has density 0, so mass 1 after the swap cannot come from the circle's area.
    ok("s:fixture({type = 'circle', radius = 32, density = 0})");
    EXPECT_EQ(fixture_count(s->go->physics_body()), 1);
    EXPECT_EQ(s->fixture.fixture->GetType(), b2Shape::e_circle);
    // Still one map entry after the swap: the old fixture's entry went when its shape was
    // replaced.
    EXPECT_EQ(first_world()->contact_listener->sensors.size(), 1u);
    // A dynamic body whose only shape has no density keeps mass 1.
    EXPECT_FLOAT_EQ(s->go->physics_body()->GetMass(), 1.0f);
}

// A ball with a sensor of kind 7 falls onto a ground edge that has a sensor
// of kind 9: each side hears "BEGIN" once with the other as source; lifting
// the ball away gives each one "END".
const char kFalling[] =
    "log = ''\n"
    "function watch(go, kind, name)\n"
    "  go:add_component('CScripted', {message_thread = coroutine.create(function(g)\n"
    "    while true do\n"
    "      coroutine.yield()\n"
    "      for _, m in ipairs(g:has_message(kind) or {}) do\n"
    "        local from = m.source == nil and 'nil' or m.source == ground and 'ground' or\n"
    "                     m.source == ball and 'ball' or 'other'\n"
    "        log = log .. name .. ':' .. m.content .. ':' .. from .. ' '\n"
    "      end\n"
    "    end\n"
    "  end)})\n"
    "end\n"
    "function game_init()\n"
    "  ground = world:create_go()\n"
    "  ground:add_component('CSensor', {kind = 9, fixture = {type = 'edge', p1 = {-640, 0}, "
    "p2 = {640, 0}}})\n"
    "  ball = world:create_go()\n"
    "  ball:body_type(2)\n"
    "  ball:pos({0, 40})\n"
    "  ball:add_component('CSensor', {kind = 7, fixture = {type = 'circle', radius = 16, "
    "density = 1}})\n"
    "  watch(ground, 9, 'ground')\n"
    "  watch(ball, 7, 'ball')\n"
    "end\n";

TEST_F(SensorTest, AFallingBodyAndTheGroundHearBeginOnceAndEndOnce) {
    start(kFalling);
    // 30 frames of 16 ms give 480 ms of simulation. In that time the ball, whose lower edge starts
    // 24 units above the edge, comes down onto it.
    for (int i = 0; i < 30; ++i) frame(16);
    // Each handler appends its entry with a trailing space; the expected text fixes the order in
    // which the two sides log.
    EXPECT_EQ(global("log"), "ball:BEGIN:ground ground:BEGIN:ball ");
    // Moving the ball up with zero velocity separates the shapes within one step.
    ok("log = '' ball:pos({0, 400}) ball:vel({0, 0})");
    frame(5);
    EXPECT_EQ(global("log"), "ball:END:ground ground:END:ball ");
    ok("log = ''");
    frame(5);
    // An empty log after another frame shows that END is delivered once, not on every step while
    // apart.
    EXPECT_EQ(global("log"), "");
}

// The ground goes away while the ball rests on it: the ball's "END" comes
// in the same step, and its source is gone rather than a freed handle.
TEST_F(SensorTest, ContactEndedByADeletedGameObjectCarriesNoDanglingSource) {
    start(kFalling);
    for (int i = 0; i < 30; ++i) frame(16);
    // old_ground keeps a script reference to the deleted object. ground is set to nil so a source
    // that compared equal to it would show 'ground', not 'nil'.
    ok("log = '' old_ground = ground ground:delete_me(1) ground = nil collectgarbage()");
    frame(5);
    // Only the ball logs: the ground's watcher goes with its game object, and the ball's END
    // carries a nil source.
    EXPECT_EQ(global("log"), "ball:END:nil ");
    FrameScope f;
    // A script's own reference to the deleted ground is a dead handle.
    EXPECT_NE(run("old_ground:pos()").find("object is no longer valid"), std::string::npos);
}

}  // namespace
