// Brains driving game objects: the force each stock brain applies, the
// CBrain component's hold on its brain, and script subclasses of Brain.
#include "ai/brain.h"
#include "support/game_test.h"

namespace {

// A 64 x 64 px body of mass 2 kg at rest in a world without gravity, with a
// CBrain; one brain update then a 0.1 s physics step change its velocity by
// force x 0.05 (pixels per second).
const char kBody[] =
    "function game_init()\n"
    "  world:gravity({0, 0})\n"
    "  fast = {force_max = 1000, speed_max = 50}\n"
    "  a = world:create_go()\n"
    "  a:add_component('CSensor', {fixture = {type = 'rect', w = 64, h = 64, density = 2}})\n"
    "  a:body_type(2)\n"
    "  cb = a:add_component('CBrain')\n"
    "  other = world:create_go()\n"
    "  other:add_component('CSensor', {fixture = {type = 'rect', w = 64, h = 64, density = 2}})\n"
    "  other:body_type(2)\n"
    "  other:pos({0, 500})\n"
    "  ocb = other:add_component('CBrain')\n"
    "end\n";

class BrainTest : public GameTest {
protected:
    // Puts `go` at rest at `pos`, runs its brain once for 0.1 s and the
    // physics for 0.1 s; the velocity it then has.
    Vector_ one_step(CBrain* cb, Vector_ pos) {
        GO* go = cb->go;
        Vector_ zero{0, 0};
        go->set_pos(&pos);
        go->set_vel(&zero);
        // Forces the frame's own brain update left for the next step.
        go->world->physics.ClearForces();
        cb->update(0.1f);
        go->world->physics.Step(0.1f, 6, 2);
        Vector_ v;
        go->vel(&v);
        return v;
    }
};

TEST_F(BrainTest, EachStockBrainAppliesItsSteeringForce) {
    struct Case {
        const char* setup;
        Vector_ velocity;     // after one brain update and physics step
        bool settle = false;  // run a frame after the setup (deletions)
    };
    const Case cases[] = {
        {"", {0, 0}},  // no brain: nothing happens
        {"b = game:create_object('SeekBrain') b:params(fast) b:tgt({100, 0}) cb:brain(b)", {2.5f, 0}},
        {"b = game:create_object('SeekBrain') b:params(fast) b:tgt({100, 0}) cb:brain(b) "
         "cb:brain(nil)",
         {0, 0}},
        // Wants 10 px/s; the force is clamped to 4.
        {"b = game:create_object('VelocityBrain') b:params({force_max = 4, speed_max = 50}) "
         "b:tgt_vel({10, 0}) cb:brain(b)",
         {0.2f, 0}},
        {"b = game:create_object('ArrivalBrain') b:params(fast) b:tgt({0, 10}) "
         "b:slowing_distance(100) cb:brain(b)",
         {0, 0.25f}},
        // A kinematic target 100 px away moving up at 10 px/s: force
        // (49.03, 9.81) toward where it will be in 2 s.
        {"t = world:create_go() t:body_type(1) t:pos({100, 0}) t:vel({0, 10}) "
         "b = game:create_object('PursuitBrain') b:params(fast) b:tgt(t) cb:brain(b)",
         {2.4515f, 0.4903f}},
        {"t = world:create_go() t:pos({100, 0}) "
         "b = game:create_object('PursuitBrain') b:params(fast) b:tgt(t) cb:brain(b) "
         "t:delete_me(1)",
         {0, 0},
         true},
        {"b = game:create_object('PursuitBrain') b:params(fast) cb:brain(b)", {0, 0}},
        // An infinite speed makes the clamped force NaN: it never reaches
        // the physics.
        {"b = game:create_object('SeekBrain') b:params({force_max = 10, speed_max = 1/0}) "
         "b:tgt({100, 0}) cb:brain(b)",
         {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        start(kBody);
        frame(5);  // initialises the components
        ok(c.setup);
        if (c.settle) frame(5);
        Vector_ v = one_step(global_object<CBrain>("cb"), {0, 0});
        EXPECT_NEAR(v.x, c.velocity.x, 1e-3);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-3);
        delete g;
        g = nullptr;
        game = nullptr;
    }
}

TEST_F(BrainTest, BrainsShareOneSteeringButEachStartsAfresh) {
    start(kBody);
    // `a` sits on its arrival target, where arrival leaves the step's force
    // as begin made it; the seek run just before must not show through.
    ok("s = game:create_object('SeekBrain') s:params(fast) s:tgt({300, 500}) ocb:brain(s)\n"
       "r = game:create_object('ArrivalBrain') r:params(fast) r:tgt({0, 0}) "
       "r:slowing_distance(50) cb:brain(r)\n");
    frame(5);
    auto* seeker = global_object<CBrain>("ocb");
    auto* arriver = global_object<CBrain>("cb");
    seeker->update(0.1f);
    EXPECT_EQ(Brain::steering.computed, 1);
    Vector_ v = one_step(arriver, {0, 0});
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
}

TEST_F(BrainTest, FieldsStartDefinedAndCBrainHoldsOneReference) {
    start(kBody);
    ok("local s = game:create_object('SeekBrain')\n"
       "local p = s:params()\n"
       "fresh = p.force_max .. p.speed_max .. p.old_angle .. s:tgt()[1] .. s:tgt()[2] .. "
       "  game:create_object('VelocityBrain'):tgt_vel()[1] .. "
       "  game:create_object('ArrivalBrain'):slowing_distance() .. "
       "  tostring(game:create_object('PursuitBrain'):tgt()) .. tostring(cb:brain())\n"
       "old = game:create_object('SeekBrain')\n"
       "cb:brain(old)\n"
       "same = cb:brain() == old\n"
       "collectgarbage()\n");  // userdata made by the reads above hold references too
    EXPECT_EQ(global("fresh"), "0000000nilnil");
    EXPECT_EQ(global("same"), "true");
    Brain* old = global_object<Brain>("old");
    EXPECT_EQ(old->refcount, 2) << "the script's reference and the component's";
    ok("cb:brain(old)");
    EXPECT_EQ(old->refcount, 2) << "storing the same brain again keeps one hold";
    ok("cb:brain(game:create_object('ArrivalBrain')) collectgarbage()");
    EXPECT_EQ(old->refcount, 1) << "the replaced brain was released";
    ok("t = world:create_go() p = game:create_object('PursuitBrain') p:tgt(t)");
    EXPECT_EQ(global("p:tgt() == t"), global("true"));
}

// Parameters are read from the table itself: its metatable runs nothing
// inside the engine, and keys only the metatable would give count as unset.
TEST_F(BrainTest, ParamsReadOnlyTheTablesOwnKeys) {
    start(kBody);
    ok("local b = game:create_object('SeekBrain')\n"
       "b:params(setmetatable({force_max = 7}, {__index = function() error('metamethod ran') end}))\n"
       "local p = b:params()\n"
       "assert(p.force_max == 7 and p.speed_max == 0 and p.old_angle == 0)\n"
       "b:params(setmetatable({}, {__index = {force_max = 3, speed_max = 4}}))\n"
       "p = b:params()\n"
       "assert(p.force_max == 0 and p.speed_max == 0)\n");
}

TEST_F(BrainTest, AScriptSubclassOverridesUpdate) {
    start(kBody);
    ok("calls = 0\n"
       "local mco = game:create_object('Brain'):metaclass_object()\n"
       "mco:override('update', function(go, dt)\n"
       "  calls = calls + 1\n"
       "  seen_go, seen_dt = go, dt\n"
       "  go:vel({7, 0})\n"
       "end)\n"
       "mine = mco:spawn(game)\n"
       "cb:brain(mine)\n"
       "plain = game:create_object('Brain')\n"
       "ocb:brain(plain)\n");
    frame(10);  // two steps: the first initialises, the second updates
    ok("ok_go = seen_go == a\n"
       "vx = a:vel()[1]\n"
       "other_vx = other:vel()[1]\n");
    EXPECT_GE(number("calls"), 1);
    EXPECT_EQ(global("ok_go"), "true");
    EXPECT_NEAR(number("seen_dt"), 0.005, 1e-6);
    EXPECT_NEAR(number("vx"), 7, 1e-4);
    EXPECT_EQ(number("other_vx"), 0) << "Brain's own update does nothing";
}

}  // namespace
