// CTire's grip and drag on a body, and CPlatformer's shape and footing.
#include <cmath>

#include "support/gl_game_test.h"
#include "components/platformer.h"
#include "components/tire.h"
#include "world/gameobject.h"
#include "world/world.h"

namespace {

using TireTest = GLGameTest;

// A 1 m x 1 m body of mass 2 with a tyre, in a world without gravity.
const char kTire[] =
    "function game_init()\n"
    "  world:gravity({0, 0})\n"
    "  car = world:create_go()\n"
    "  car:add_component('CSensor', {fixture = {type = 'rect', w = 64, h = 64, density = 2}})\n"
    "  tire = car:add_component('CTire')\n"
    "end\n";

TEST_F(TireTest, GripIsLimitedDragOpposesRollingAndOnlyDynamicBodiesMove) {
    struct Case {
        const char* setup;  // script run before one tyre update
        b2Vec2 velocity;    // m/s, before the update
        float angle;
        b2Vec2 expected;  // m/s after the update and a 0.1 s physics step
    };
    const Case cases[] = {
        // Sideways at 1 m/s: the impulse is clipped to 0.1, not 2.
        {"", {1, 0}, 0, {0.95f, 0}},
        // A raised limit cancels the sliding altogether.
        {"tire:max_lateral_impulse(10)", {1, 0}, 0, {0, 0}},
        // Forward at 3 m/s: a drag force of 0.3 for 0.1 s on mass 2.
        {"", {0, 3}, 0, {0, 3 - 0.3f * 0.1f / 2}},
        {"tire:drag_scale(1)", {0, 3}, 0, {0, 3 - 3 * 0.1f / 2}},
        // Turned a quarter left: its sideways is the world's y axis.
        {"", {0, 1}, static_cast<float>(M_PI / 2), {0, 0.95f}},
        // A kinematic body is left as it is.
        {"car:body_type(1)", {1, 2}, 0, {1, 2}},
        // Settings that are not finite push nothing into the solver.
        {"tire:max_lateral_impulse(0/0) tire:drag_scale(1/0)", {1, 1}, 0, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        start(kTire);
        frame(5);
        auto* tire = global_object<CTire>("tire");
        b2Body* body = tire->go->physics_body();
        EXPECT_EQ(body->GetType(), b2_dynamicBody) << "a tyre makes its body dynamic";
        EXPECT_FLOAT_EQ(body->GetMass(), 2.0f);
        ok(c.setup);
        body->SetTransform(body->GetPosition(), c.angle);
        body->SetLinearVelocity(c.velocity);
        tire->update(0.1f);
        tire->go->world->physics.Step(0.1f, 6, 2);
        b2Vec2 v = body->GetLinearVelocity();
        EXPECT_NEAR(v.x, c.expected.x, 1e-4);
        EXPECT_NEAR(v.y, c.expected.y, 1e-4);
        EXPECT_NEAR(body->GetAngularVelocity(), 0, 1e-6) << "no spin results";
        TearDown();
        g = nullptr;
        SetUp();
    }
}

using PlatformerTest = GLGameTest;

TEST_F(PlatformerTest, TheShapeIsABoxWithItsLowerCornersChamfered) {
    start(
        "function game_init()\n"
        "  hero = world:create_go()\n"
        "  p = hero:add_component('CPlatformer', {w = 64, h = 32, density = 2, friction = 0.5})\n"
        "end\n");
    frame(5);
    auto* p = global_object<CPlatformer>("p");
    ASSERT_NE(p->fixture, nullptr);
    EXPECT_EQ(p->go->physics_body()->GetType(), b2_dynamicBody);
    auto* shape = static_cast<b2PolygonShape*>(p->fixture->GetShape());
    ASSERT_EQ(shape->m_count, 6);
    const b2Vec2 expected[6] = {{-0.4f, -0.25f}, {0.4f, -0.25f}, {0.5f, -0.15f},
                                {0.5f, 0.25f},   {-0.5f, 0.25f}, {-0.5f, -0.15f}};
    // The library keeps the vertices in its own hull order.
    for (const b2Vec2& e : expected) {
        bool found = false;
        for (int i = 0; i < shape->m_count; ++i)
            if (b2Distance(shape->m_vertices[i], e) < 1e-5f) found = true;
        EXPECT_TRUE(found) << e.x << ", " << e.y;
    }
    EXPECT_FLOAT_EQ(p->fixture->GetDensity(), 2);
    EXPECT_FLOAT_EQ(p->fixture->GetFriction(), 0.5f);
    EXPECT_FALSE(p->fixture->IsSensor());
    EXPECT_EQ(p->fixture->GetUserData().pointer, reinterpret_cast<uintptr_t>(p));

    // A shape the physics library would refuse is not made.
    ok("bad = hero:add_component('CPlatformer', {w = 0})");
    frame(5);
    EXPECT_EQ(global_object<CPlatformer>("bad")->fixture, nullptr);
}

// A character dropped onto the ground, a wall beside the drop.
const char kLanding[] =
    "count = 0\n"
    "function game_init()\n"
    "  ground = world:create_go()\n"
    "  ground:add_component('CSensor', {fixture = {type = 'edge', p1 = {0, 100}, "
    "p2 = {1280, 100}}})\n"
    "  wall = world:create_go()\n"
    "  wall:add_component('CSensor', {fixture = {type = 'edge', p1 = {1000, 0}, "
    "p2 = {1000, 700}}})\n"
    "  hero = world:create_go()\n"
    "  hero:pos({400, 160})\n"
    "  p = hero:add_component('CPlatformer', {w = 32, h = 32})\n"
    "  hero:add_component('CScripted', {message_thread = coroutine.create(function(g)\n"
    "    while true do\n"
    "      coroutine.yield()\n"
    "      count = count + #(g:has_message(3) or {})\n"
    "    end\n"
    "  end)})\n"
    "end\n";

TEST_F(PlatformerTest, LandingAndLeavingEachSendOneMessageAndParentNamesTheGround) {
    start(kLanding);
    for (int i = 0; i < 60; ++i) frame(16);
    // Landing sends one message, standing still none.
    ok("assert(count == 1, 'messages: ' .. count)");
    ok("assert(p:parent() == ground, 'stands on the ground')");
    // A jump: the body leaves the ground.
    ok("hero:vel({0, 640})");
    frame(16);
    ok("assert(count == 2, 'leaving sends another; messages: ' .. count)");
    ok("assert(p:parent() == nil)");
}

TEST_F(PlatformerTest, AWallAloneIsNoFooting) {
    start(kLanding);
    ok("hero:gravity_scale(0) hero:pos({960, 400}) hero:vel({640, 0})");
    for (int i = 0; i < 20; ++i) frame(16);
    ok("assert(p:parent() == nil)");
    ok("assert(count == 0, 'messages: ' .. count)");
    // A parent deleted since reads nil and the change is reported.
    ok("hero:gravity_scale(1) hero:pos({400, 160})");
    for (int i = 0; i < 60; ++i) frame(16);
    ok("assert(p:parent() == ground) ground:delete_me(1)");
    frame(16);
    ok("assert(p:parent() == nil)");
}

}  // namespace
