// The physics surface of game objects and the adapter that keeps the older
// physics behaviour scripts were written for: units, body types, mass of
// bodies without shapes, fixed rotation, wake-ups, and polygons refused
// before they could trip one of the library's assertions.
#include <gtest/gtest.h>

#include <cmath>

#include "world/physics_compat.h"
#include "support/game_test.h"

namespace {

using PhysicsTest = WorldTest;

TEST_F(PhysicsTest, PositionsAndVelocitiesCrossAt64PixelsPerMetre) {
    GO* go = world->create_go();
    go->set_pos_value(Vector_{100, 50});
    // Positions cross at 64 px per metre: 100 / 64 = 1.5625 and 50 / 64 = 0.78125 in the library,
    // and reading back multiplies by 64 again.
    EXPECT_FLOAT_EQ(go->physics_body()->GetPosition().x, 1.5625f);
    EXPECT_FLOAT_EQ(go->physics_body()->GetPosition().y, 0.78125f);
    Vector_ p = go->get_pos_value();
    EXPECT_FLOAT_EQ(p.x, 100);
    EXPECT_FLOAT_EQ(p.y, 50);

    go->set_angle(0.5f);
    EXPECT_FLOAT_EQ(go->angle(), 0.5f);
    EXPECT_FLOAT_EQ(go->get_pos_value().x, 100) << "writing the angle keeps the position";

    // Velocity writes are ignored on the default (static) body.
    go->set_vel_value(Vector_{64, 0});
    EXPECT_FLOAT_EQ(go->get_vel_value().x, 0);
    // Type 1 is kinematic, so the next velocity write is kept: 64 px/s lands in the library as 1
    // m/s, and -128 reads back unchanged.
    go->set_body_type(1);
    go->set_vel_value(Vector_{64, -128});
    EXPECT_FLOAT_EQ(go->physics_body()->GetLinearVelocity().x, 1.0f);
    EXPECT_FLOAT_EQ(go->get_vel_value().y, -128);

    Vector_ g = world->get_gravity();
    EXPECT_FLOAT_EQ(g.x, 0);
    // The default gravity reads as -3200 px/s^2, which is -50 m/s^2 times 64; writing (64, 0)
    // stores 1 m/s^2 in the library's world.
    EXPECT_FLOAT_EQ(g.y, -3200);
    world->set_gravity(Vector_{64, 0});
    EXPECT_FLOAT_EQ(world->physics.GetGravity().x, 1.0f);
}

TEST_F(PhysicsTest, NewGameObjectsAreStaticActiveAndRotationFixed) {
    GO* go = world->create_go();
    EXPECT_EQ(go->get_body_type(), 0);
    EXPECT_EQ(go->get_active(), 1);
    EXPECT_EQ(go->fixed_rotation(), 1);
    EXPECT_TRUE(go->physics_body()->IsSleepingAllowed());
    EXPECT_FLOAT_EQ(go->get_gravity_scale(), 1);
    // The body's user data points back to its game object and is read through the compat helper.
    EXPECT_EQ(b2compat::user_data(go->physics_body()), go);
    go->set_active(0);
    // The active flag maps onto the library's enabled flag.
    EXPECT_FALSE(go->physics_body()->IsEnabled());
    EXPECT_EQ(go->get_active(), 0);
}

// A game object gets its physics body only when something needs one; until
// then it must answer every query as the fresh static body would, and the
// body made later must start where the game object was put.
TEST_F(PhysicsTest, GameObjectWithoutBodyAnswersAsItsStaticBodyWould) {
    GO* lazy = world->create_go();
    GO* eager = world->create_go();
    // Asking for physics_body() forces the body into existence, so eager is the reference the lazy
    // object is compared against.
    eager->physics_body();
    for (GO* go : {lazy, eager}) {
        go->set_pos_value(Vector_{100, 50});
        go->set_angle(0.5f);
        go->set_vel_value(Vector_{64, 0});
        go->set_angle_rate(2.0f);
        go->apply_impulse(Vector_{64, 64});
        go->apply_force(Vector_{64, 64});
        go->apply_torque(1.0f);
        go->apply_angular_impulse(1.0f);
        go->set_gravity_scale(1.0f);
        go->set_active(1);
        go->set_fixed_rotation(1);
        go->set_body_type(0);
    }
    // Position and angle are kept on the game object; every other write above either repeats a
    // fresh static body's default or is one a static body ignores.
    EXPECT_EQ(lazy->existing_body(), nullptr) << "nothing above needs a body";
    struct Read {
        const char* what;
        float (*read)(GO*);
    };
    // Capture-less lambdas convert to the plain function pointer each row stores.
    const Read reads[] = {
        {"pos x", [](GO* g) { return g->get_pos_value().x; }},
        {"pos y", [](GO* g) { return g->get_pos_value().y; }},
        {"vel x", [](GO* g) { return g->get_vel_value().x; }},
        {"angle", [](GO* g) { return g->angle(); }},
        {"angle_rate", [](GO* g) { return g->angle_rate(); }},
        {"gravity_scale", [](GO* g) { return g->get_gravity_scale(); }},
        {"body_type", [](GO* g) { return float(g->get_body_type()); }},
        {"active", [](GO* g) { return float(g->get_active()); }},
        {"fixed_rotation", [](GO* g) { return float(g->fixed_rotation()); }},
        {"mass", [](GO* g) { return g->mass(); }},
        {"inertia", [](GO* g) { return g->inertia(); }},
    };
    // EXPECT_EQ compares floats exactly, so the lazy answers must match the real body's bit for
    // bit.
    for (const Read& r : reads) EXPECT_EQ(r.read(lazy), r.read(eager)) << r.what;

    // The body made on demand starts at the kept position and angle.
    lazy->set_body_type(2);
    // Body type 2 (dynamic) differs from a fresh body's 0, so this write is what creates the body.
    ASSERT_NE(lazy->existing_body(), nullptr);
    EXPECT_FLOAT_EQ(lazy->existing_body()->GetPosition().x, 1.5625f);
    EXPECT_FLOAT_EQ(lazy->existing_body()->GetPosition().y, 0.78125f);
    EXPECT_FLOAT_EQ(lazy->existing_body()->GetAngle(), 0.5f);
    EXPECT_EQ(b2compat::user_data(lazy->existing_body()), lazy);

    // Values other than a fresh body's make one too.
    GO* scaled = world->create_go();
    // 0.5 differs from the default scale of 1, so a body has to be made to hold it.
    scaled->set_gravity_scale(0.5f);
    EXPECT_NE(scaled->existing_body(), nullptr);
    GO* inactive = world->create_go();
    inactive->set_active(0);
    // The body made for this write exists and starts disabled.
    ASSERT_NE(inactive->existing_body(), nullptr);
    EXPECT_FALSE(inactive->existing_body()->IsEnabled());
}

// Scripts rely on a dynamic game object without any shape having mass 1,
// falling under gravity and taking impulses.
TEST_F(PhysicsTest, DynamicBodyWithoutShapeHasMassOneFallsAndTakesImpulses) {
    GO* go = world->create_go();
    go->apply_impulse(Vector_{64, 0});
    go->apply_force(Vector_{640, 0});
    go->apply_angular_impulse(1);
    // The object is still static here, so the impulse, force and angular impulse above leave the
    // velocity at 0.
    EXPECT_FLOAT_EQ(go->get_vel_value().x, 0) << "static bodies ignore impulses";

    go->set_body_type(2);
    // With no shape the adapter gives the dynamic body mass 1, while the inertia stays 0.
    EXPECT_FLOAT_EQ(go->mass(), 1);
    EXPECT_FLOAT_EQ(go->inertia(), 0);

    // One second of 5 ms steps: gravity (0, -50) m/s^2 gives -3200 px/s.
    for (int i = 0; i < 200; ++i) frame(5);
    // The tolerance of 1 px/s absorbs rounding over 200 steps.
    EXPECT_NEAR(go->get_vel_value().y, -3200, 1);
    // Constant acceleration of 3200 px/s^2 for one second covers roughly 0.5 * 3200 = 1600 px, so
    // the object must be well below -1500.
    EXPECT_LT(go->get_pos_value().y, -1500);

    float vx = go->get_vel_value().x;
    go->apply_impulse(Vector_{64, 0});  // 1 kg m/s on 1 kg
    EXPECT_FLOAT_EQ(go->get_vel_value().x, vx + 64);

    // Going static and back keeps the rule.
    go->set_body_type(0);
    // A static body reports mass 0; going dynamic again restores 1.
    EXPECT_FLOAT_EQ(go->mass(), 0);
    go->set_body_type(2);
    EXPECT_FLOAT_EQ(go->mass(), 1);
    // Recomputing mass from the fixtures (there are none) through the compat helper must still
    // leave mass 1.
    b2compat::reset_mass(go->physics_body());
    EXPECT_FLOAT_EQ(go->mass(), 1);
}

TEST_F(PhysicsTest, SleepingBodyIsWokenByImpulseAndVelocityButNotByZero) {
    GO* go = world->create_go();
    go->set_body_type(2);
    // The body is put to sleep directly through the library so each wake-up below can be seen.
    go->physics_body()->SetAwake(false);
    go->set_vel_value(Vector_{0, 0});
    // Writing a zero velocity must not wake the body; the same holds for a zero angle rate below.
    EXPECT_FALSE(go->physics_body()->IsAwake());
    go->set_angle_rate(0);
    EXPECT_FALSE(go->physics_body()->IsAwake());
    go->apply_torque(1);
    // A torque, even on a sleeping body, wakes it.
    EXPECT_TRUE(go->physics_body()->IsAwake());
    go->physics_body()->SetAwake(false);
    go->apply_impulse(Vector_{64, 0});
    EXPECT_TRUE(go->physics_body()->IsAwake());
    // The impulse wakes the body and, on mass 1, turns 1 m/s of impulse into 64 px/s.
    EXPECT_FLOAT_EQ(go->get_vel_value().x, 64);
}

TEST_F(PhysicsTest, FixedRotationWriteKeepsTheAngularVelocity) {
    GO* go = world->create_go();
    go->set_body_type(2);
    go->set_fixed_rotation(0);
    go->set_angle_rate(2);
    // The rate of 2 set while rotation was free must survive fixing the rotation and freeing it
    // again, and mass must stay 1.
    go->set_fixed_rotation(1);
    EXPECT_EQ(go->fixed_rotation(), 1);
    EXPECT_FLOAT_EQ(go->angle_rate(), 2);
    go->set_fixed_rotation(0);
    EXPECT_FLOAT_EQ(go->angle_rate(), 2);
    EXPECT_FLOAT_EQ(go->mass(), 1);
}

TEST_F(PhysicsTest, BodyTypesOutsideTheThreeAreRefused) {
    GO* go = world->create_go();
    go->set_body_type(2);
    // -1, 3 and 1000 fall outside 0..2; each write is dropped and type 2 stays.
    for (int bad : {-1, 3, 1000}) {
        go->set_body_type(bad);
        EXPECT_EQ(go->get_body_type(), 2) << bad;
    }
}

struct PolygonCase {
    const char* name;
    std::vector<b2Vec2> points;
    bool acceptable;
};

std::vector<b2Vec2> regular(int n, float r) {
    std::vector<b2Vec2> v;
    for (int i = 0; i < n; ++i) {
        float a = 6.2831853f * i / n;
        v.emplace_back(r * std::cos(a), r * std::sin(a));
    }
    return v;
}

TEST(PhysicsCompat, PolygonsThatWouldTripAnAssertionAreRefused) {
    const float nan = std::nanf("");
    // Eight points pass while nine are refused; the tiny-area triangle has area 0.5 * 0.01 *
    // 0.00001 = 5e-8, and the welded case has a third point 0.001 from a corner.
    const std::vector<PolygonCase> cases = {
        {"triangle", {{0, 0}, {1, 0}, {0, 1}}, true},
        {"square given clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, true},
        {"eight points", regular(8, 1), true},
        {"concave points make their hull", {{0, 0}, {2, 0}, {1, 0.2f}, {2, 2}, {0, 2}}, true},
        {"square with a repeated corner", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {1, 1}}, true},
        {"nine points", regular(9, 1), false},
        {"two points", {{0, 0}, {1, 0}}, false},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, false},
        {"welded to two points", {{0, 0}, {1, 0}, {0.001f, 0.001f}}, false},
        {"tiny area", {{0, 0}, {0.01f, 0}, {0, 0.00001f}}, false},
        {"not a number", {{0, 0}, {1, 0}, {nan, 1}}, false},
        {"infinite", {{0, 0}, {1, 0}, {0, INFINITY}}, false},
    };
    // A separate library world with its own gravity, used only to check that accepted shapes build
    // and step.
    b2World physics(b2Vec2(0, -10));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = b2compat::polygon_acceptable(c.points.data(), static_cast<int>(c.points.size()));
        EXPECT_EQ(ok, c.acceptable);
        // Refused cases skip the library calls, since those are the inputs that could trip its
        // assertions.
        if (!ok) continue;
        // What the check accepts, the library takes: shape, fixture, mass, steps.
        b2PolygonShape shape;
        shape.Set(c.points.data(), static_cast<int>(c.points.size()));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2Body* body = physics.CreateBody(&def);
        // Density 1 on a shape with positive area must give the body positive mass.
        body->CreateFixture(&shape, 1.0f);
        EXPECT_GT(body->GetMass(), 0);
        // One 5 ms step with 6 velocity and 2 position iterations.
        physics.Step(0.005f, 6, 2);
    }
}

// The same surface from scripts, where units and the argument checks show.
class PhysicsScriptTest : public GameTest {};

TEST_F(PhysicsScriptTest, ScriptSurfaceOfGameObjects) {
    start();
    // Script vectors are tables of two numbers, with x at index 1 and y at index 2, in pixels.
    ok("g = world:create_go()\n"
       "g:pos({100, 50})\n"
       "assert(g:pos()[1] == 100 and g:pos()[2] == 50)\n"
       "assert(g:body_type() == 0 and g:active() == 1 and g:fixed_rotation() == 1)\n"
       "g:apply_impulse({64, 0})\n"
       "assert(g:vel()[1] == 0, 'static bodies take no impulse')\n"
       "g:body_type(2)\n"
       "assert(g:mass() == 1)\n"
       "g:apply_impulse({64, 0})\n"
       "assert(g:vel()[1] == 64)\n"
       "g:fixed_rotation(false) g:angle_rate(1.5) g:fixed_rotation(true)\n"
       "assert(g:angle_rate() == 1.5)\n"
       "g:gravity_scale(0.5) assert(g:gravity_scale() == 0.5)\n"
       "g:active(false) assert(g:active() == 0)\n"
       "local grav = world:gravity() assert(grav[1] == 0 and grav[2] == -3200)\n"
       "assert(g:world() == world)\n");
    FrameScope f;
    // The refused call raises an error naming the three allowed types.
    EXPECT_NE(run("g:body_type(3)").find("body type must be 0 (static), 1 (kinematic) or 2 (dynamic)"),
              std::string::npos);
    // The failed write left the type at 2.
    EXPECT_EQ(run("assert(g:body_type() == 2)"), "");
    // A number where a vector table is expected is refused by the argument check.
    EXPECT_NE(run("g:pos(5)").find("vector expected, got number"), std::string::npos);
}

}  // namespace
