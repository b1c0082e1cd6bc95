// CTimer's countdown and its one message, CLeftAndRight doing nothing, and
// the defaults every stock component shows to scripts.
#include "support/gl_game_test.h"
#include "components/left_and_right.h"
#include "components/timer.h"

namespace {

using TimerTest = GLGameTest;

// Messages waiting in the game object's inbox.
std::vector<Message*> inbox_of(GO* go) {
    // Each node in the inbox list is cast straight to a Message, so this relies on a Message
    // starting with its list node; messages come out in list order from head to tail.
    std::vector<Message*> out;
    for (DLLNode_* n = go->inbox.head; n; n = n->next) out.push_back(reinterpret_cast<Message*>(n));
    return out;
}

// Drives a CTimer by calling update directly instead of running world frames, so the inbox and
// delete_me can be checked right after each step.
TEST_F(TimerTest, FiresOnceWhenTheCountdownReachesZeroAndAsksToBeDeleted) {
    struct Case {
        const char* properties;
        std::vector<float> steps;
        // Steps before this index must leave the inbox empty, and this step and every later one
        // must show exactly one message, which proves the timer fires only once. With 0.5 and
        // steps of 0.2, the time goes to 0.3, then 0.1, then -0.1, so it fires at index 2.
        size_t fires_at;  // index into steps
        int kind;
    };
    const Case cases[] = {
        {"{time_remaining = 0.5, kind = 3}", {0.2f, 0.2f, 0.2f}, 2, 3},
        {"{}", {0.005f}, 0, 1},                               // the defaults: 0 seconds, kind 1
        {"{time_remaining = 0.25}", {0.125f, 0.125f}, 1, 1},  // exactly 0 counts
    };
    start("function game_init() holder = world:create_go() end\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        ok(std::string("timer = holder:add_component('CTimer', ") + c.properties + ")");
        auto* timer = global_object<CTimer>("timer");
        GO* go = timer->go;
        r->begin_frame();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            // Called directly with the step size. In the third case 0.25 - 0.125 - 0.125 lands on
            // exactly 0, which must count as reaching zero.
            timer->update(c.steps[i]);
            std::vector<Message*> got = inbox_of(go);
            if (i < c.fires_at) {
                EXPECT_TRUE(got.empty()) << "step " << i;
                EXPECT_EQ(timer->delete_me, 0);
            } else {
                // ASSERT rather than EXPECT, so got[0] is never read from an empty inbox.
                ASSERT_EQ(got.size(), 1u) << "step " << i;
                EXPECT_EQ(got[0]->kind, c.kind);
                EXPECT_EQ(got[0]->length, 0u);
                EXPECT_EQ(timer->delete_me, 1);
            }
        }
        // Deliver (and so empty) the inbox before the next case.
        first_world()->deliver_messages();
        r->end_frame();
        // No world frame runs in this loop to act on delete_me, so the test deletes the timer
        // itself before the next case adds another to the same holder.
        delete timer;
    }
}

// In a running world: the message reaches the game object's components and
// the timer is gone; a timer whose time a script keeps raising never fires.
TEST_F(TimerTest, InAWorldTheMessageArrivesAndTheTimerGoes) {
    // Each listener coroutine adds the number of kind-7 messages on its object every time it is
    // resumed, and has_message's nil counts as zero. The held timer's script sets it back to 0.02
    // on every update, so that countdown restarts each frame instead of running out.
    start(
        "received = 0\n"
        "local function listener(go)\n"
        "  go:add_component('CScripted', {message_thread = coroutine.create(function()\n"
        "    while true do\n"
        "      coroutine.yield()\n"
        "      received = received + #(go:has_message(7) or {})\n"
        "    end end)})\n"
        "end\n"
        "function game_init()\n"
        "  fired = world:create_go()\n"
        "  listener(fired)\n"
        "  fired:add_component('CTimer', {time_remaining = 0.02, kind = 7})\n"
        "  held = world:create_go()\n"
        "  listener(held)\n"
        "  local timer = held:add_component('CTimer', {time_remaining = 0.02, kind = 7})\n"
        "  held:add_component('CScripted', {update_thread = coroutine.create(function()\n"
        "    while true do timer:time_remaining(0.02) coroutine.yield() end end)})\n"
        "end\n");
    // Ten frames give the fired timer time to run out, deliver its message and be removed.
    for (int i = 0; i < 10; ++i) frame(16);
    // Exactly one message overall: it comes from the fired timer and is counted by that object's
    // own listener, never by the held object's.
    ok("assert(received == 1, 'received ' .. received)\n"
       "assert(fired:find_component('CTimer', nil) == nil, 'the fired timer was deleted')\n"
       "assert(held:find_component('CTimer', nil) ~= nil, 'the held timer lives')\n");
}

// CLeftAndRight holds its bounds and leaves the motion alone.
TEST_F(TimerTest, LeftAndRightChangesNothing) {
    // Two movers set up the same way, one with a CLeftAndRight whose minx is above its maxx; any
    // bounds handling would show as a difference between them.
    start(
        "function game_init()\n"
        "  local function mover()\n"
        "    local go = world:create_go()\n"
        "    go:body_type(2)\n"
        "    go:gravity_scale(0)\n"
        "    go:vel({30, -20})\n"
        "    return go\n"
        "  end\n"
        "  with, without = mover(), mover()\n"
        "  with:add_component('CLeftAndRight', {minx = 100, maxx = 50})\n"
        "end\n");
    for (int i = 0; i < 5; ++i) frame(16);
    // Exact equality holds because both bodies start alike and get the same frames; the bounds
    // must also read back unchanged.
    ok("local a, b = with:pos(), without:pos()\n"
       "local va, vb = with:vel(), without:vel()\n"
       "assert(a[1] == b[1] and a[2] == b[2] and va[1] == vb[1] and va[2] == vb[2])\n"
       "local c = with:find_component('CLeftAndRight', nil)\n"
       "assert(c:minx() == 100 and c:maxx() == 50)\n");
}

// What a script sees on a new component of each stock class, and the
// classes they descend from.
TEST_F(TimerTest, DefaultsAndParents) {
    start("function game_init() end\n");
    // same compares the first four entries, so two-element vectors match too, since both sides are
    // nil past index 2. Each component must also be found as a Component, and a CColoredSprite as
    // a CStaticSprite.
    ok("local go = world:create_go()\n"
       "local function same(a, b)\n"
       "  if type(a) ~= 'table' then return a == b end\n"
       "  for i = 1, 4 do if a[i] ~= b[i] then return false end end\n"
       "  return true\n"
       "end\n"
       "local expected = {\n"
       "  CStaticSprite = {offset = {0, 0}, angle_offset = 0, layer = 4, delete_me = 0},\n"
       "  CColoredSprite = {offset = {0, 0}, angle_offset = 0, layer = 4, color = {1, 1, 1, 1}},\n"
       "  CTimer = {time_remaining = 0, kind = 1},\n"
       "  CLeftAndRight = {minx = 0, maxx = 0},\n"
       "  CTestDisplay = {offset = {0, 0}, color = {1, 0, 1, 1}, w = 10, h = 10, layer = 4},\n"
       "}\n"
       "for class, properties in pairs(expected) do\n"
       "  local c = go:add_component(class)\n"
       "  for name, value in pairs(properties) do\n"
       "    assert(same(c[name](c), value), class .. '.' .. name)\n"
       "  end\n"
       "  assert(go:find_component('Component', nil) ~= nil)\n"
       "end\n"
       "local colored = go:add_component('CColoredSprite')\n"
       "assert(go:find_component('CStaticSprite', nil) ~= nil)\n"
       "assert(colored:entry() == nil)\n");
    // Component priorities: timers first, placeholders with behaviour, the
    // drawing ones last with the cameras.
    const struct {
        const char* name;
        ComponentPriority priority;
    } classes[] = {{"CTimer", PRIORITY_EARLY},
                   {"CLeftAndRight", PRIORITY_NORMAL},
                   {"CStaticSprite", PRIORITY_LATE},
                   {"CColoredSprite", PRIORITY_LATE},
                   {"CTestDisplay", PRIORITY_LATE}};
    // Each class is looked up by name, checked to derive from Component, built with the stage
    // object as holder, and its priority read before it is deleted.
    for (const auto& c : classes) {
        TypeInfo* type = TypeRegistry::instance().find_type(c.name);
        ASSERT_NE(type, nullptr) << c.name;
        EXPECT_TRUE(type->is_instance_of(&Component::Type)) << c.name;
        GO* holder = first_world()->stage;
        auto* component = static_cast<Component*>(type->make_instance(holder));
        EXPECT_EQ(component->priority, c.priority) << c.name;
        delete component;
    }
}

}  // namespace
