// Worlds: time cut into steps, the order of the update passes, component
// initialisation and priority order, deletion at the fixed points, finding
// and adding components.
#include <gtest/gtest.h>

#include "test_parts.h"
#include "world/scripted.h"
#include "support/game_test.h"

namespace {

using Journal = std::vector<std::string>;

class WorldPasses : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        TestPart::journal.clear();
    }
};

// Records the length of every update step.
class StepRecorder : public World {
public:
    using World::World;
    std::vector<long> steps;
    void update_step(long ms) override {
        steps.push_back(ms);
        World::update_step(ms);
    }
};

TEST(WorldSteps, FrameTimeIsCutIntoStepsOfAtMostFiveMilliseconds) {
    install_inline_renderer();
    struct Case {
        long ms;
        std::vector<long> steps;
    };
    const std::vector<Case> cases = {
        {16, {5, 5, 5, 1}}, {5, {5}}, {1, {1}}, {0, {}}, {11, {5, 5, 1}}, {100, std::vector<long>(20, 5)},
    };
    for (const auto& c : cases) {
        StepRecorder w(nullptr);
        FrameScope f;
        w.update(c.ms);
        EXPECT_EQ(w.steps, c.steps) << c.ms << " ms";
        EXPECT_EQ(w.accumulator, 0) << "no time carries over";
        long total = 0;
        for (long s : c.steps) total += s;
        EXPECT_EQ(w.clock->time(), total);
    }
}

TEST_F(WorldPasses, TimeScaleScalesTheStep) {
    world->set_time_scale(0.5f);
    frame(5);
    EXPECT_FLOAT_EQ(world->dt, 0.0025f);
    EXPECT_EQ(world->clock->time(), 3) << "2.5 ms rounded";
}

TEST_F(WorldPasses, ComponentsInitInNewestFirstOrderAndUpdateInPriorityOrder) {
    GO* go = world->create_go();
    new TestPart(go, ComponentPriority(2), "A");
    new TestPart(go, ComponentPriority(0), "B");
    new TestPart(go, ComponentPriority(1), "C");
    new TestPart(go, ComponentPriority(0), "D");
    frame(5);
    const Journal expected = {"init D",   "init C",   "init B",   "init A",  // game-object pass
                              "update D", "update B", "update C", "update A",
                              "render D", "render B", "render C", "render A"};
    EXPECT_EQ(TestPart::journal, expected);
    // The world's list interleaves them with the stage camera (priority 2,
    // initialised earlier, so before A).
    std::vector<int> priorities;
    world->components.for_each([&](Component* c) { priorities.push_back(c->priority); });
    EXPECT_EQ(priorities, (std::vector<int>{0, 0, 1, 2, 2}));
}

// On init, attaches a TestPart to each of its targets.
class Spreader : public Component {
public:
    std::vector<std::pair<GO*, const char*>> targets;
    explicit Spreader(GO* go) : Component(go, PRIORITY_NORMAL) {}
    void init() override {
        for (auto& t : targets) new TestPart(t.first, PRIORITY_NORMAL, t.second);
    }
};

TEST_F(WorldPasses, ComponentsAttachedDuringTheGameObjectPassFollowItsNewestFirstWalk) {
    // The pass goes from the newest game object down: a component attached
    // to an older one is initialised in the same step, one attached to a
    // newer one (or to itself) in the next.
    GO* older = world->create_go();
    GO* middle = world->create_go();
    GO* newer = world->create_go();
    frame(5);
    auto* spreader = new Spreader(middle);
    spreader->targets = {{older, "O"}, {newer, "N"}, {middle, "M"}};
    frame(5);
    EXPECT_EQ(TestPart::journal, (Journal{"init O", "update O", "render O"}));
    TestPart::journal.clear();
    frame(5);
    EXPECT_EQ(TestPart::journal, (Journal{"init N", "init M", "update O", "update N", "update M", "render O",
                                          "render N", "render M"}));
}

TEST_F(WorldPasses, DeletionHappensAtTheFixedPointsOfTheNextStep) {
    GO* go = world->create_go();
    TestPart* a = new TestPart(go, PRIORITY_NORMAL, "A");
    new TestPart(go, PRIORITY_NORMAL, "B");
    frame(5);
    TestPart::journal.clear();

    // B was added later, so it runs before A of equal priority.
    a->delete_me = 1;
    frame(5);
    EXPECT_EQ(TestPart::journal, (Journal{"update B", "deleted A", "render B"}));

    // A component added and its game object deleted before the next step is
    // deleted with it without ever being initialised.
    TestPart::journal.clear();
    new TestPart(go, PRIORITY_NORMAL, "C");
    go->set_delete_me(1);
    GOHandle* handle = go->handle();
    handle->reference();  // as a script would hold it
    frame(5);
    EXPECT_EQ(TestPart::journal, (Journal{"deleted B", "deleted C"}));
    EXPECT_EQ(handle->go, nullptr) << "the handle outlives its game object";
    EXPECT_EQ(handle->dereference(), nullptr);
    handle->release();
}

TEST_F(WorldPasses, RenderPassSkippedWhenDisabledAndRunsWithNoSteps) {
    GO* go = world->create_go();
    new TestPart(go, PRIORITY_NORMAL, "A");
    frame(5);
    TestPart::journal.clear();
    frame(0);
    EXPECT_EQ(TestPart::journal, (Journal{"render A"})) << "0 ms: no step, still a render pass";
    TestPart::journal.clear();
    world->render_disabled = 1;
    frame(5);
    EXPECT_EQ(TestPart::journal, (Journal{"update A"}));
}

TEST_F(WorldPasses, FindComponentWalksInitialisedThenNewComponents) {
    GO* go = world->create_go();
    TestPart* a = new TestPart(go, ComponentPriority(1), "A");
    TestPart* b = new TestPart(go, ComponentPriority(0), "B");
    frame(5);
    TestPart* c = new TestPart(go, ComponentPriority(0), "C");
    TestPart* d = new TestPart(go, ComponentPriority(0), "D");
    std::vector<Component*> found;
    for (Component* x = go->find_component(&Component::Type, nullptr); x;
         x = go->find_component(&Component::Type, x))
        found.push_back(x);
    EXPECT_EQ(found, (std::vector<Component*>{b, a, d, c}));
    EXPECT_EQ(go->find_component(&CScripted::Type, nullptr), nullptr);
    EXPECT_EQ(go->find_component(&TestPart::Type, d), c);
    EXPECT_EQ(world->stage->find_component(&Camera::Type, nullptr),
              world->stage->find_component(&Component::Type, nullptr));
}

TEST_F(WorldPasses, ANewWorldHasAStageWithACameraOverTheWholeWindow) {
    ASSERT_NE(world->stage, nullptr);
    ASSERT_EQ(world->gos.count(), 1u);
    EXPECT_EQ(world->gos.at(0), world->stage);
    Camera* camera = list_first<Camera>(world->cameras);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->go, world->stage);
    EXPECT_EQ(camera->priority, PRIORITY_LATE);
    EXPECT_FLOAT_EQ(camera->viewport.maxx, 1280);
    EXPECT_FLOAT_EQ(camera->viewport.maxy, 720);
    EXPECT_EQ(world->max_step, 5);
    // The world's generator is seeded with 1234: two worlds agree.
    World other(nullptr);
    EXPECT_EQ(world->random_gaussian(), other.random_gaussian());
}

// The same from scripts.
class WorldScriptTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        TestPart::journal.clear();
    }
};

TEST_F(WorldScriptTest, AddComponentAppliesItsPropertyTableBeforeInit) {
    start();
    ok("g = world:create_go()\n"
       "c = g:add_component('CScripted', {frame_skip = 3, current_frame = 7})\n"
       "assert(c:frame_skip() == 3 and c:current_frame() == 7)\n"
       "assert(g:find_component('CScripted', nil) == c)\n"
       "assert(g:find_component('Component', c) == nil)\n"
       "assert(g:add_component('TestPart') ~= nil)\n");
    FrameScope f;
    struct Case {
        const char* code;
        const char* error;
    };
    const Case cases[] = {
        {"g:add_component('CScripted', 5)",
         "bad argument #2 to 'add_component' (table of CScripted properties expected, got number)"},
        {"g:add_component('NoSuchClass')", "`NoSuchClass' does not name a registered type"},
        {"g:add_component('CScripted', {no_such = 1})", "`no_such' does not name a property of `CScripted'"},
        {"g:add_component('CScripted', {frame_skip = 'many'})", "number expected"},
        {"g:add_component('Matrix44')", "`Matrix44' is not a component class"},
        {"g:find_component('NoSuchClass', nil)", "`NoSuchClass' does not name a registered type"},
    };
    for (const auto& c : cases) EXPECT_NE(run(c.code).find(c.error), std::string::npos) << c.code;
    // The failed adds left nothing behind.
    EXPECT_EQ(run("local n = 0 local x = g:find_component('Component', nil)\n"
                  "while x do n = n + 1 x = g:find_component('Component', x) end\n"
                  "assert(n == 2, n)"),
              "");
}

// A game object reaches scripts as its handle's one userdata, by whatever
// road: a method's result, a property, a coroutine's argument, a message's
// sender. So game objects work as table keys.
TEST_F(WorldScriptTest, AGameObjectIsOneValueWhicheverWayItReachesTheScript) {
    start();
    ok("g = world:create_go() seen = {[g] = 'g', [stage] = 'stage'}\n"
       "g:add_component('CScripted', {update_thread = coroutine.create(function(go)\n"
       "  from_thread = go while true do coroutine.yield() end end)})\n"
       "assert(rawequal(world:stage(), stage) and seen[world:stage()] == 'stage')\n"
       "assert(tostring(g):match('^GO: 0x') and tostring(g) ~= tostring(stage))");
    frame(16);
    ok("assert(rawequal(from_thread, g) and seen[from_thread] == 'g')\n"
       "local m = g:create_message(1, 'x') assert(rawequal(m.source, g) and seen[m.source] == 'g')");
}

TEST_F(WorldScriptTest, HandlesOfDeletedGameObjectsRaiseScriptErrors) {
    start();
    ok("g = world:create_go() g:delete_me(1) other = world:create_go()");
    frame(5);
    FrameScope f;
    EXPECT_NE(run("g:pos()").find("object is no longer valid"), std::string::npos);
    EXPECT_NE(run("world:stage(g)").find("is a GO that is already freed"), std::string::npos);
    EXPECT_NE(run("world:stage(nil)").find("game object expected, got nil"), std::string::npos);
    EXPECT_EQ(run("assert(tostring(g) == 'GO (deleted)') assert(other:world() == world)"), "");
    EXPECT_EQ(run("other:world(world)"), "");
    EXPECT_NE(run("other:world(game:create_world())").find("a game object cannot move to another world"),
              std::string::npos);
}

// The base class is refused by name with a script error (it used to stop
// the program in its constructor); the game goes on.
TEST_F(WorldScriptTest, ComponentClassItselfCannotBeBuilt) {
    start("function game_init() end\n");
    FrameScope f;
    EXPECT_NE(run("world:create_go():add_component('Component')")
                  .find("`Component' is the base of every component"),
              std::string::npos);
}

TEST_F(WorldScriptTest, WorldMarkedDuringItsUpdateIsDeletedAtTheNextFramesWorldPass) {
    start(
        "function game_init()\n"
        "  w2 = game:create_world()\n"
        "  local g = w2:create_go()\n"
        "  g:add_component('TestPart')\n"
        "  w2:pre_render(coroutine.create(function()\n"
        "    while true do steps = (steps or 0) + 1 w2:delete_me(1) coroutine.yield() end end))\n"
        "end\n");
    EXPECT_EQ(g->worlds.count(), 2);
    frame(16);
    // A coroutine's first step runs it to its second yield.
    EXPECT_EQ(number("steps"), 2);
    EXPECT_EQ(g->worlds.count(), 2);
    TestPart::journal.clear();
    frame(16);
    EXPECT_EQ(g->worlds.count(), 1);
    EXPECT_EQ(TestPart::journal, (Journal{"deleted script"})) << "not updated again";
    EXPECT_EQ(number("steps"), 2);
}

// A game may bound the steps of a frame: past the bound the frame's time is
// dropped, so an overloaded game slows down instead of taking ever more
// steps. The default never binds under the 100 ms frame clamp.
TEST_F(WorldScriptTest, MaxFrameStepsBoundsTheStepsOfEveryWorldInAFrame) {
    start("function game_init()\n"
          "  steps = 0\n"
          "  world:create_go():add_component('CScripted', {update_thread = coroutine.create(function()\n"
          "    while true do steps = steps + 1 coroutine.yield() end end)})\n"
          "end\n");
    EXPECT_EQ(number("game:max_frame_steps()"), 20);
    frame(100);
    EXPECT_EQ(number("steps"), 22) << "20 steps, the first initialising too (two resumes)";
    ok("game:max_frame_steps(2)");
    const long before = g->worlds.head ? Link_<World>::of(g->worlds.head)->clock->time() : 0;
    frame(100);
    EXPECT_EQ(number("steps"), 24);
    EXPECT_EQ(Link_<World>::of(g->worlds.head)->clock->time() - before, 10) << "the rest is dropped";
    EXPECT_EQ(Link_<World>::of(g->worlds.head)->accumulator, 0);
    frame(3);
    EXPECT_EQ(number("steps"), 25) << "a short frame is not bound";
    FrameScope f;
    EXPECT_NE(run("game:max_frame_steps(0)").find("max_frame_steps must be 1 or more, got 0"),
              std::string::npos);
    EXPECT_EQ(number("game:max_frame_steps()"), 2);
}

// Sensors do nothing in an update step, so the update pass passes over
// them; deleting one from a script still works at the next step, and a
// script subclass that overrides update is still updated.
TEST_F(WorldScriptTest, ComponentsWithNothingToDoStillGoAndScriptOverridesStillRun) {
    start("function game_init()\n"
          "  g = world:create_go()\n"
          "  s = g:add_component('CSensor')\n"
          "  local mco = s:metaclass_object()\n"
          "  mco:override('update', function(dt) updates = (updates or 0) + 1 end)\n"
          "  spawned = mco:spawn(g)\n"
          "end\n");
    frame(16);
    EXPECT_EQ(number("updates"), 4);
    ok("s:delete_me(1)");
    frame(5);
    ok("local a = g:find_component('CSensor', nil)\n"
       "assert(a == spawned and g:find_component('CSensor', a) == nil)\n"
       "spawned:delete_me(1)");
    frame(5);
    EXPECT_EQ(number("updates"), 5) << "not updated in the step that deletes it";
    ok("assert(g:find_component('Component', nil) == nil)");
}

TEST_F(WorldScriptTest, WorldSurfaceFromScripts) {
    start();
    ok("assert(world:dt() == 0)\n"
       "world:time_scale(0.5) assert(world:time_scale() == 0.5)\n"
       "world:gravity({0, -64})\n"
       "assert(world:gravity()[2] == -64)\n"
       "assert(world:stage() == stage)\n"
       "assert(type(world:random_gaussian()) == 'number')\n"
       "assert(world:render_disabled() == 0 and world:delete_me() == 0)\n"
       "assert(camera:viewport()[3] == 1280)\n");
    frame(5);
    EXPECT_NEAR(number("world:dt()"), 0.0025, 1e-7);
}

}  // namespace
