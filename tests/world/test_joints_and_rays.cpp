// Revolute joints (limits holding a pendulum, a joint whose physics joint is
// gone) and ray casts in their three modes against known geometry.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>

#include "world/joint.h"
#include "support/game_test.h"

namespace {

using JointTest = GameTest;

// A bob hanging 128 px to the right of a static pivot, free to rotate.
const char kPendulum[] =
    "function game_init()\n"
    "  pivot = world:create_go()\n"
    "  pivot:pos({640, 600})\n"
    "  bob = world:create_go()\n"
    "  bob:pos({768, 600})\n"
    "  bob:body_type(2)\n"
    "  bob:fixed_rotation(0)\n"
    "  bob:add_component('CSensor', {fixture = {type = 'circle', radius = 16, density = 1}})\n"
    "  j = world:create_joint(pivot, {0, 0}, bob, {-128, 0})\n"
    "end\n";

TEST_F(JointTest, LimitsHoldAPendulumAndWritesKeepTheOtherLimit) {
    start(kPendulum);
    EXPECT_DOUBLE_EQ(number("j:lower_limit()"), 0);
    EXPECT_DOUBLE_EQ(number("j:upper_limit()"), 0);
    for (int i = 0; i < 60; ++i) frame(16);
    // Limits of 0 and 0 hold the bob level beside the pivot.
    EXPECT_NEAR(number("bob:pos()[2]"), 600, 2);
    EXPECT_NEAR(number("bob:pos()[1]"), 768, 2);

    ok("j:lower_limit(-0.5)");
    EXPECT_DOUBLE_EQ(number("j:upper_limit()"), 0) << "writing one limit keeps the other";
    for (int i = 0; i < 120; ++i) frame(16);
    EXPECT_NEAR(number("bob:angle()"), -0.5, 0.05) << "the bob swings down to the lower limit";
    EXPECT_NEAR(number("bob:pos()[2]"), 600 - 128 * std::sin(0.5), 4);

    ok("j:limit(-1.5, 0.25)");
    EXPECT_NEAR(number("j:lower_limit()"), -1.5, 1e-6);
    EXPECT_NEAR(number("j:upper_limit()"), 0.25, 1e-6);
    ok("j:upper_limit(0.75)");
    EXPECT_NEAR(number("j:lower_limit()"), -1.5, 1e-6);

    {
        FrameScope f;
        EXPECT_NE(run("j:limit(1, 0)").find("must not exceed"), std::string::npos);
        EXPECT_NE(run("j:lower_limit(2)").find("must not exceed"), std::string::npos);
        EXPECT_NE(run("j:limit(0/0, 1)").find("finite"), std::string::npos);
    }
    EXPECT_NEAR(number("j:lower_limit()"), -1.5, 1e-6) << "a refused write changes nothing";
    FrameScope f;
    EXPECT_NE(run("world:create_joint(bob, {0, 0}, bob, {0, 0})").find("two different"), std::string::npos);
    EXPECT_NE(run("world:create_joint(bob, {0, 0}, pivot, {1/0, 0})").find("finite"), std::string::npos);
    EXPECT_NE(run("world:create_joint(bob, {0, 0}, nil, {0, 0})")
                  .find("bad argument #3 to 'create_joint' (game object expected, got nil)"),
              std::string::npos);
    EXPECT_NE(run("game:create_object('RevJoint')"), "");
}

struct GoneCase {
    const char* how;  // what takes the physics joint away
};

const GoneCase kGone[] = {
    {"j:destroy()"},
    {"bob:delete_me(1)"},
    {"pivot:delete_me(1)"},
};

// Once the physics joint is gone, by destroy() or with one of its bodies,
// every use of the RevJoint is a script error and nothing reads freed memory.
TEST_F(JointTest, AJointWhosePhysicsJointIsGoneRaisesErrors) {
    for (const GoneCase& c : kGone) {
        SCOPED_TRACE(c.how);
        start(kPendulum);
        frame(16);
        ok(c.how);
        frame(16);
        World* w = first_world();
        // The world has let go of it; the script's `j` still holds it.
        EXPECT_EQ(list_first<RevJoint>(w->joints), nullptr);
        RevJoint* rj = nullptr;
        {
            FrameScope f;
            lua_getglobal(L, "j");
            LCcheck(L, &rj, -1);
            lua_pop(L, 1);
        }
        ASSERT_NE(rj, nullptr);
        EXPECT_EQ(rj->joint, nullptr);
        EXPECT_EQ(w->physics.GetJointCount(), 0);
        {
            FrameScope f;
            for (const char* use : {"return j:lower_limit()", "return j:upper_limit()", "j:lower_limit(0)",
                                    "j:upper_limit(0)", "j:limit(0, 0)", "j:destroy()"}) {
                EXPECT_NE(run(use).find("this RevJoint's joint was destroyed"), std::string::npos) << use;
            }
            EXPECT_EQ(lua_gettop(L), 0);
        }
        // The next case starts a game of its own.
        TearDown();
        g = nullptr;
        SetUp();
    }
}

// Joints made and destroyed every frame, or lost with their bodies, leave
// nothing behind once scripts let go of them: the heap stays flat.
TEST_F(JointTest, JointsMadeAndDestroyedEveryFrameFreeTheirMemory) {
    start(kPendulum);
    const char* churn =
        "for i = 1, 200 do\n"
        "  local a, b = world:create_go(), world:create_go()\n"
        "  local k = world:create_joint(a, {0, 0}, b, {0, 0})\n"
        "  if i % 2 == 0 then k:destroy() end\n"
        "  a:delete_me(1)\n"
        "  b:delete_me(1)\n"
        "end\n"
        "collectgarbage()\n";
    auto round = [&] {
        for (int i = 0; i < 5; ++i) {
            ok(churn);
            frame(16);
        }
        ok("collectgarbage()");
    };
    round();  // pools and the physics world reach their working size
    const size_t before = mallinfo2().uordblks;
    for (int i = 0; i < 4; ++i) round();
    const size_t after = mallinfo2().uordblks;
    // 4,000 joints went; one kept RevJoint each would be far more than this.
    EXPECT_LT(after, before + 64 * 1024) << before << " -> " << after;
    int kept = 0;
    for (DLLNode_* n = first_world()->joints.head; n; n = n->next) ++kept;
    EXPECT_EQ(kept, 1) << "only the pendulum's joint is left in the world";
}

// Two 64 px boxes on the x axis, faces at x = 320 and x = 480.
const char kBoxes[] =
    "function game_init()\n"
    "  near = world:create_go()\n"
    "  near:pos({352, 0})\n"
    "  near:add_component('CSensor', {fixture = {type = 'rect', w = 64, h = 64}})\n"
    "  far = world:create_go()\n"
    "  far:pos({512, 0})\n"
    "  far:add_component('CSensor', {fixture = {type = 'rect', w = 64, h = 64}})\n"
    "end\n"
    "function show(h)\n"
    "  if h == nil then return 'nil' end\n"
    "  local who = h[1] == near and 'near' or h[1] == far and 'far' or '?'\n"
    "  return string.format('%s (%.2f,%.2f) (%.2f,%.2f) %.4f', who, h[2][1], h[2][2],\n"
    "                       h[3][1], h[3][2], h[4])\n"
    "end\n"
    "function all(hits)\n"
    "  local out = {}\n"
    "  for i, h in ipairs(hits) do out[i] = show(h) end\n"
    "  return #hits .. ': ' .. table.concat(out, '; ')\n"
    "end\n";

struct RayCase {
    const char* call;
    const char* expected;
};

const RayCase kRays[] = {
    {"show(world:raycast({0, 0}, {640, 0}, false))", "near (320.00,0.00) (-64.00,0.00) 0.5000"},
    {"show(world:raycast({0, 0}, {640, 0}, 0))", "near (320.00,0.00) (-64.00,0.00) 0.5000"},
    {"show(world:raycast({0, 0}, {640, 0}))", "near (320.00,0.00) (-64.00,0.00) 0.5000"},
    {"show(world:raycast({640, 0}, {0, 0}, false))", "far (544.00,0.00) (64.00,0.00) 0.1500"},
    {"show(world:raycast({352, 160}, {352, 0}, false))", "near (352.00,32.00) (0.00,64.00) 0.8000"},
    {"show(world:raycast({0, 100}, {640, 100}, false))", "nil"},
    {"show(world:raycast({0, 0}, {0, 0}, false))", "nil"},
    {"all(world:raycast({0, 100}, {640, 100}, 1))", "0: "},
    {"all(world:raycast({0, 0}, {0, 0}, 1))", "0: "},
};

TEST_F(JointTest, RayCastsFindTheClosestOrEveryHit) {
    start(kBoxes);
    frame(5);
    for (const RayCase& c : kRays) {
        SCOPED_TRACE(c.call);
        ok(std::string("r = ") + c.call);
        EXPECT_EQ(global("r"), c.expected);
    }
    // Mode 1 reports every fixture along the whole ray, in the library's
    // order; mode 2 clips the ray at each report, so the last is the closest.
    ok("r = all(world:raycast({0, 0}, {640, 0}, 1))");
    std::string every = global("r");
    EXPECT_EQ(every.substr(0, 3), "2: ");
    EXPECT_NE(every.find("near (320.00,0.00) (-64.00,0.00) 0.5000"), std::string::npos);
    EXPECT_NE(every.find("far (480.00,0.00) (-64.00,0.00) 0.7500"), std::string::npos);
    ok("hits = world:raycast({0, 0}, {640, 0}, 2) r = show(hits[#hits])");
    EXPECT_EQ(global("r"), "near (320.00,0.00) (-64.00,0.00) 0.5000");
    ok("r = all(world:raycast({0, 0}, {640, 0}, true))");
    EXPECT_EQ(global("r").substr(0, 3), "2: ") << "true is mode 1";

    FrameScope f;
    EXPECT_NE(run("world:raycast({0, 0}, 5, false)")
                  .find("bad argument #2 to 'raycast' (vector expected, got number"),
              std::string::npos);
    EXPECT_NE(run("world:raycast({0/0, 0}, {5, 0}, false)").find("finite"), std::string::npos);
    EXPECT_NE(run("world:raycast({0, 0}, {5, 0}, 'x')"), "");
}

}  // namespace
