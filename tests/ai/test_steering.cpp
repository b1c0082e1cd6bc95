// Steering forces against hand-computed values, and the script surface of
// Steering.
#include <cmath>

#include "ai/steering.h"
#include "support/game_test.h"

namespace {

// One row of the table: `run` receives a Steering that begin has already reset with `params`, and
// `computed` is how many behaviours the step should count as computed.
struct ForceCase {
    const char* name;
    SteeringParams params;
    void (*run)(Steering& s);  // one step's behaviours, after begin
    bool complete;             // clamp with complete() before reading
    Vector_ force;
    int computed;
};

// Field order is force_max, speed_max, old_angle. A force cap of 1000 sits far above any force a
// 50 px/s speed yields here, so complete never clamps these cases.
const SteeringParams kFast{1000.0f, 50.0f, 0.0f};

TEST(Steering, EachBehaviourGivesItsHandComputedForce) {
    const ForceCase cases[] = {
        {"seek",
         kFast,
         [](Steering& s) {
             // Arguments are target, position, velocity: the desired velocity is (50, 0) toward
             // the target, minus the current (0, 0), giving (50, 0).
             s.seek({100, 0}, {0, 0}, {0, 0});
         },
         false,
         {50, 0},
         1},
        {"seek clamped by complete",
         {20, 50, 0},
         [](Steering& s) {
             // The cap of 20 only bites because this case calls complete; without it the force
             // would read (50, 0).
             s.seek({100, 0}, {0, 0}, {0, 0});
         },
         true,
         {20, 0},
         1},
        {"complete leaves a short force alone",
         kFast,
         [](Steering& s) {
             s.seek({100, 0}, {0, 0}, {0, 0});
         },
         true,
         {50, 0},
         1},
        {"flee while moving toward the threat",
         kFast,
         [](Steering& s) {
             // Away from the threat at 50 gives (-50, 0); subtracting the velocity (10, 0) gives
             // (-60, 0).
             s.flee({100, 0}, {0, 0}, {10, 0});
         },
         false,
         {-60, 0},
         1},
        {"apply_desired_velocity",
         kFast,
         [](Steering& s) {
             // The force is the desired velocity minus the current one: (3 - 1, 4 - 1) = (2, 3).
             s.apply_desired_velocity({3, 4}, {1, 1});
         },
         false,
         {2, 3},
         1},
        {"arrival inside the slowing distance",
         kFast,
         [](Steering& s) {
             // The speed scales with distance over slowing distance: 10 / 100 x 50 = 5.
             s.arrival({10, 0}, {0, 0}, {0, 0}, 100);
         },
         false,
         {5, 0},
         1},
        {"arrival outside it is capped",
         kFast,
         [](Steering& s) {
             // 200 / 100 x 50 = 100, capped at speed_max 50.
             s.arrival({0, 200}, {0, 0}, {0, 0}, 100);
         },
         false,
         {0, 50},
         1},
        {"arrival with no slowing distance runs at full speed",
         kFast,
         [](Steering& s) {
             s.arrival({10, 0}, {0, 0}, {0, 0}, 0);
         },
         false,
         {50, 0},
         1},
        {"arrival at the target leaves the step as begin made it",
         kFast,
         [](Steering& s) {
             // With no distance to cover, the velocity (3, 3) is not cancelled and the step counts
             // nothing computed.
             s.arrival({7, 7}, {7, 7}, {3, 3}, 100);
         },
         false,
         {0, 0},
         0},
        // T = 100 / 50 = 2 s, so the aim is (100, 20); 50 / |(100, 20)| = 0.4902903.
        {"pursuit leads a moving target",
         kFast,
         [](Steering& s) {
             s.pursuit({100, 0}, {0, 10}, {0, 0}, {0, 0});
         },
         false,
         {49.029034f, 9.805807f},
         1},
        {"evasion flees the predicted point",
         kFast,
         [](Steering& s) {
             // Same prediction as pursuit, with the force reversed.
             s.evasion({100, 0}, {0, 10}, {0, 0}, {0, 0});
         },
         false,
         {-49.029034f, -9.805807f},
         1},
        // The aim lies 30 px on the pursuer's side of the target, which is
        // only 20 px away: behind the pursuer.
        {"offsetpursuit aims short of the target",
         kFast,
         [](Steering& s) {
             s.offsetpursuit({20, 0}, {0, 0}, {0, 0}, {0, 0}, 30);
         },
         false,
         {-50, 0},
         1},
        // Aim (70, 0), 30 px short of the point on the near side: 70 px
        // away, slowing over 100 px, so speed 35.
        {"offsetarrival stops short of the point",
         kFast,
         [](Steering& s) {
             s.offsetarrival({100, 0}, {0, 0}, {0, 0}, 30, 100);
         },
         false,
         {35, 0},
         1},
        {"offsetarrival on the point aims one pixel up whatever the offset",
         kFast,
         [](Steering& s) {
             // Aim (5, 6), 1 px away inside a slowing distance of 100, so speed 50 x 1 / 100 = 0.5
             // upward.
             s.offsetarrival({5, 5}, {5, 5}, {0, 0}, 30, 100);
         },
         false,
         {0, 0.5f},
         1},
        {"a second behaviour replaces the first",
         kFast,
         [](Steering& s) {
             s.seek({100, 0}, {0, 0}, {0, 0});
             // The count stays 1, so each call overwrites the force rather than adding to it.
             s.flee({100, 0}, {0, 0}, {10, 0});
         },
         false,
         {-60, 0},
         1},
        // Degenerate input: never NaN.
        {"seek at the target wants to stand still",
         kFast,
         [](Steering& s) {
             // 0.005 px from the target, the desired velocity is zero and the force only cancels
             // the velocity (4, -2).
             s.seek({1, 1}, {1.005f, 1}, {4, -2});
         },
         false,
         {-4, 2},
         1},
        {"flee at the threat wants to stand still",
         kFast,
         [](Steering& s) {
             s.flee({1, 1}, {1, 1}, {4, -2});
         },
         false,
         {-4, 2},
         1},
        {"pursuit without speed gives no force",
         {1000, 0, 0},
         [](Steering& s) {
             // A zero speed leaves no time to predict with, yet the step still counts one
             // behaviour.
             s.pursuit({100, 0}, {0, 10}, {0, 0}, {3, 3});
         },
         false,
         {0, 0},
         1},
        {"evasion with negative speed gives no force",
         {1000, -5, 0},
         [](Steering& s) {
             s.evasion({100, 0}, {0, 10}, {0, 0}, {3, 3});
         },
         false,
         {0, 0},
         1},
        {"offsetpursuit on the predicted point seeks the point above it",
         kFast,
         [](Steering& s) {
             // With the aim on the predicted point, the behaviour seeks straight up at full speed
             // 50.
             s.offsetpursuit({0, 0}, {0, 0}, {0, 0}, {0, 0}, 30);
         },
         false,
         {0, 50},
         1},
    };
    for (const ForceCase& c : cases) {
        SCOPED_TRACE(c.name);
        Steering s;
        // A previous step's leftovers must not show through begin.
        s.force = {123, 456};
        s.computed = 1;
        // begin must clear the force and count planted just above; every expected value assumes a
        // zero start.
        s.begin(c.params, 0.016f);
        c.run(s);
        // complete clamps the force's length to force_max.
        if (c.complete) s.complete();
        EXPECT_NEAR(s.force.x, c.force.x, 1e-4);
        EXPECT_NEAR(s.force.y, c.force.y, 1e-4);
        EXPECT_EQ(s.computed, c.computed);
    }
}

using SteeringScript = GameTest;

TEST_F(SteeringScript, ScriptsDriveAStepAndReadTheForce) {
    start();
    ok("s = game:create_object('Steering')\n"
       "fresh = s:force()[1] .. ',' .. s:force()[2] .. ',' .. s:computed()\n"
       "s:begin({force_max = 20, speed_max = 50, old_angle = 1.5}, 0.02)\n"
       "s:seek({100, 0}, {0, 0}, {0, 0})\n"
       "s:complete()\n"
       "force = s:force()[1] .. ',' .. s:force()[2] .. ',' .. s:computed()\n"
       "local p = s:params()\n"
       "params = p.force_max .. ',' .. p.speed_max .. ',' .. p.old_angle\n"
       "s:params({speed_max = 'fast', force_max = 3})\n"
       "p = s:params()\n"
       "missing = p.force_max .. ',' .. p.speed_max .. ',' .. p.old_angle\n");
    EXPECT_EQ(global("fresh"), "0,0,0");
    // seek wants (50, 0); complete clamps it to force_max 20.
    EXPECT_EQ(global("force"), "20,0,1");
    EXPECT_EQ(global("params"), "20,50,1.5");
    EXPECT_EQ(global("missing"), "3,0,0");

    FrameScope f;
    // A number in place of the parameter table raises an error.
    EXPECT_NE(run("s:params(5)"), "");
    // Calling the method with the game as self fails the Steering type check, naming both types.
    EXPECT_NE(run("s.seek(game, {1, 0}, {0, 0}, {0, 0})").find("Game is not a kind of Steering"),
              std::string::npos);
}

}  // namespace
