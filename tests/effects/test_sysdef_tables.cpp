// Sysdef tables as scripts write them: the systems good tables build, the
// script error each kind of mistake raises in the assigning script (which
// leaves `def` as it was), and particle classes that scripts cannot build
// directly.
#include "particle_fixture.h"

namespace {

// Fixture for a running game with one CParticleSystem component, exposed to scripts as `ps`, and
// two renderer tables, R and BARE, that cases plug into sysdef tables. Each test assigns a table
// through `ps:def(...)` and then inspects the resulting definition from C++.
class SysdefTables : public ParticleGameTest {
protected:
    CParticleSystem* ps = nullptr;

    void SetUp() override {
        ParticleGameTest::SetUp();
        if (HasFatalFailure()) return;
        start(
            "function game_init()\n"
            "  local go = world:create_go()\n"
            "  ps = go:add_component('CParticleSystem')\n"
            "  R = {name = 'P_ESSystemRenderer'}\n"
            "  BARE = {name = 'SystemRenderer'}\n"
            "end\n");
        // Read after start() has run game_init, which is what sets the script global `ps`;
        // `ps->def` is then checked directly against what each script assigned.
        ps = global_object<CParticleSystem>("ps");
    }
};

// Fractions truncate: n = 10.9 gives capacity 10, and layer 2.7 gives layer 2. Without a layer the
// system is on layer 4. An activator that is not a table ('ignored') falls back to
// PSAlwaysActivator. In the second case a nil sits in the components array, so the
// PSTimeTerminator after it is never read and terminators stays 0.
TEST_F(SysdefTables, GoodTablesBuildTheSystemTheyDescribe) {
    struct Case {
        const char* table;
        uint32_t capacity;
        int initializers, updaters, terminators;
        uint32_t features;
        int layer;
        const char* activator;
    } cases[] = {
        {"{n = 10.9, renderer = BARE, components = {}}", 10, 0, 0, 0, 0, 4, "PSAlwaysActivator"},
        {"{n = 5, renderer = R, layer = 2.7, components = {{name = 'PSBoxInitializer'},\n"
         " {name = 'PSConstantAccelerationUpdater'}, nil, {name = 'PSTimeTerminator'}}}",
         5, 1, 1, 0, 14, 2, "PSAlwaysActivator"},
        {"{n = 4, renderer = {name = 'PSC_E2SystemRenderer', params = {}},\n"
         " activator = {name = 'PSConstantRateActivator', params = {rate = 3, enabled = 0}},\n"
         " components = {{name = 'PSBoxInitializer', params = {initial = {-1, -2, 3, 4}}},\n"
         "  {name = 'PSRandColorInitializer'}, {name = 'PSRandScaleInitializer'},\n"
         "  {name = 'PSTimeAlphaUpdater'}, {name = 'PSTimeInitializer'}, {name = 'PSTimeTerminator'},\n"
         "  {name = 'PSFireColorUpdater', params = {max_life = 2}}}}",
         4, 4, 2, 1, 14 | 34 | 66 | 1120 | 1026 | 1056, 4, "PSConstantRateActivator"},
        {"{n = 0, renderer = BARE, activator = 'ignored', components = {}}", 0, 0, 0, 0, 0, 4,
         "PSAlwaysActivator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // run() returns the script's error text, so an empty string means the table was accepted.
        ASSERT_EQ(run(std::string("ps:def(") + c.table + ")"), "");
        SystemDefinition* d = ps->def.get();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->capacity, c.capacity);
        EXPECT_EQ(d->initializers.count(), c.initializers);
        EXPECT_EQ(d->updaters.count(), c.updaters);
        EXPECT_EQ(d->terminators.count(), c.terminators);
        EXPECT_EQ(d->features, c.features);
        EXPECT_EQ(d->layer, c.layer);
        EXPECT_STREQ(d->activator->typeinfo()->name(), c.activator);
        // Every case replaces the previous definition, so a count above 1 would mean a reference
        // held elsewhere.
        EXPECT_EQ(d->refcount, 1) << "the component holds the one reference";
    }
    // Parameters reached their objects.
    ASSERT_EQ(run("ps:def({n = 2, renderer = {name = 'P_ES2SystemRenderer', params = {scale = 3}},\n"
                  " activator = {name = 'PSConstantRateActivator', params = {rate = 7}},\n"
                  " components = {{name = 'PSBoxInitializer', params = {refresh = {1, 2, 3, 4}}}}})"),
              "");
    // The components are looked up by their type object. Since refresh = {1, 2, 3, 4} yields maxx
    // 3, the third array entry fills maxx.
    auto* box = static_cast<PSBoxInitializer*>(ps->def->find_component(&PSBoxInitializer::Type));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->refresh.maxx, 3.0f);
    EXPECT_EQ(static_cast<PSConstantRateActivator*>(ps->def->activator)->rate, 7.0f);
    // The renderer parameter table {scale = 3} must reach the renderer object itself, just as rate
    // = 7 reached the activator.
    EXPECT_EQ(static_cast<P_ESSystemRenderer*>(ps->def->renderer)->scale, 3.0f);
    EXPECT_STREQ(ps->def->renderer->typeinfo()->name(), "P_ES2SystemRenderer");
}

// A good definition is installed first, so `before` is non-null. Each bad table after it must
// leave that exact pointer in place, not a cleared or rebuilt one.
TEST_F(SysdefTables, EachMistakeIsAScriptErrorThatLeavesDefUnchanged) {
    ASSERT_EQ(run("ps:def({n = 3, renderer = BARE, components = {}})"), "");
    SystemDefinition* before = ps->def.get();
    struct Case {
        const char* value;
        const char* message;
    } cases[] = {
        {"'hello'", "sysdef table expected, got string"},
        {"{renderer = R, components = {}}", "number expected"},
        {"{n = -1, renderer = R, components = {}}", "n must be a particle count"},
        {"{n = 1e12, renderer = R, components = {}}", "n must be a particle count"},
        {"{n = 65537, renderer = R, components = {}}", "n must be a particle count from 0 to 65536"},
        {"{n = 3, components = {}}", "sysdef table must include a renderer table"},
        {"{n = 3, renderer = {name = 'Nope'}, components = {}}", "`Nope' does not name a registered type"},
        {"{n = 3, renderer = {name = 'PSBoxInitializer'}, components = {}}",
         "`PSBoxInitializer' is not a particle system renderer"},
        {"{n = 3, renderer = {name = 'P_ESSystemRenderer', params = {size = 2}}, components = {}}",
         "`size' does not name a property of `P_ESSystemRenderer'"},
        {"{n = 3, renderer = R, activator = {name = 'PSTimeTerminator'}, components = {}}",
         "`PSTimeTerminator' is not a particle activator"},
        {"{n = 3, renderer = R, activator = {name = 'Zip'}, components = {}}",
         "`Zip' does not name a registered type"},
        {"{n = 3, renderer = R, layer = 7, components = {}}",
         "sysdef field 'layer': an integer from 0 to 6 expected, got 7"},
        {"{n = 3, renderer = R}", "sysdef table must contain a components array"},
        {"{n = 3, renderer = R, components = {1}}", "sysdef tables must contain only psc tables"},
        {"{n = 3, renderer = R, components = {{name = 'Zap'}}}", "`Zap' does not name a registered type"},
        {"{n = 3, renderer = R, components = {{name = 'GO'}}}",
         "unrecognized particle system component type"},
        {"{n = 3, renderer = R, components = {{name = 'PSAlwaysActivator'}}}",
         "unrecognized particle system component type"},
        {"{n = 3, renderer = R, components = {{name = 'PSBoxInitializer', params = {speed = 1}}}}",
         "`speed' does not name a property of `PSBoxInitializer'"},
        {"{n = 3, renderer = R, components = {{name = 'PSTimeInitializer', params = {max_life = 'x'}}}}",
         "number expected"},
        {"{n = 3, renderer = R, components = {}}", "feature 2 is not in this system"},
        // The renderer reads position and state; no component declared position.
        {"{n = 3, renderer = R, components = {{name = 'PSTimeTerminator'}}}",
         "feature 4 is not in this system"},
        {"{n = 3, renderer = {name = 'PSC_E2SystemRenderer'}, components = {{name = 'PSBoxInitializer'}}}",
         "feature 32 is not in this system"},
    };
    // Cases run in sequence on the same component, so one case leaving a different def would make
    // every later EXPECT_EQ against `before` fail as well.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string error = run(std::string("ps:def(") + c.value + ")");
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(ps->def, before);
    }
    // The same mistakes in add_component's property table leave no
    // component behind.
    frame();
    // The count is taken after a frame, so components created earlier have already been added to
    // the world before the bad add_component call.
    const int before_components = first_world()->components.count();
    const std::string error = run(
        "world:create_go():add_component('CParticleSystem', {def = {n = 1, renderer = R, components = {7}}})");
    EXPECT_NE(error.find("only psc tables"), std::string::npos) << error;
    // This second frame gives any half-built component its chance to show up in the world; the
    // count must still match.
    frame();
    EXPECT_EQ(first_world()->components.count(), before_components);
}

// Each particle class is refused by create_object, naming the type. Adding one as a component is
// refused separately, because it is not a component class.
TEST_F(SysdefTables, ParticleClassesAreBuiltOnlyThroughATable) {
    for (const char* name : {"PSBoxInitializer", "PSAlwaysActivator", "P_ESSystemRenderer",
                             "PSC_E2SystemRenderer", "SystemDefinition", "ParticleSystemComponent"}) {
        const std::string error = run(std::string("game:create_object('") + name + "')");
        EXPECT_NE(error.find(std::string("`") + name + "' cannot be created by scripts"), std::string::npos)
            << error;
    }
    EXPECT_NE(run("world:create_go():add_component('PSTimeTerminator')").find("is not a component class"),
              std::string::npos);
}

// Base-class names also match: 'ParticleActivator' and 'ParticleSystemComponent' both find the
// same object, while a type the definition lacks yields nil.
TEST_F(SysdefTables, ScriptsFindComponentsAndKeepDefinitionsTheyHold) {
    ASSERT_EQ(run("ps:def({n = 3, renderer = R, components = {{name = 'PSBoxInitializer'},\n"
                  "  {name = 'PSConstantAccelerationUpdater', params = {acc = {0, -10}}}}})"),
              "");
    EXPECT_EQ(
        run("local d = ps:def()\n"
            "assert(d:find_component('ParticleActivator') == d:find_component('ParticleSystemComponent'))\n"
            "assert(d:find_component('PSTimeTerminator') == nil)\n"
            "local acc = d:find_component('PSConstantAccelerationUpdater')\n"
            "assert(acc:acc()[2] == -10)\n"
            "acc:acc({0, -20})\n"
            "kept = d"),
        "");
    EXPECT_NE(run("ps:def():find_component('Nothing')").find("`Nothing' does not name a registered type"),
              std::string::npos);
    // A new table replaces the definition; the one the script kept lives on.
    ASSERT_EQ(run("ps:def({n = 1, renderer = BARE, components = {}})"), "");
    // The definition the script kept in `kept` survives its replacement on ps and still shows the
    // -20 set through the script, while ps:def() now returns a different definition.
    EXPECT_EQ(run("assert(kept:find_component('PSConstantAccelerationUpdater'):acc()[2] == -20)\n"
                  "assert(ps:def() ~= kept)"),
              "");
    // nil clears; the component without a definition updates and draws nothing.
    ASSERT_EQ(run("ps:def(nil) assert(ps:def() == nil) kept = nil collectgarbage()"), "");
    EXPECT_EQ(ps->def, nullptr);
    // Two frames run update and draw on a component that has no definition; the test passes if
    // they finish.
    frame();
    frame();
}

// A definition given to a component that is already running starts on the
// next update, and drawing before that does nothing.
TEST_F(SysdefTables, ADefinitionSetAfterInitStartsOnTheNextUpdate) {
    // The first frame initializes the component before the definition arrives, which is the case
    // this test covers.
    frame();
    ASSERT_TRUE(ps->initialized());
    ASSERT_EQ(run("ps:def({n = 4, renderer = R, components = {{name = 'PSBoxInitializer'}}})"), "");
    // Particle data is not allocated at assignment. It waits for the component's next update.
    EXPECT_EQ(ps->def->data, nullptr);
    Camera* cam = stage_camera();
    r->begin_frame();
    ps->render(cam);
    // Layer 4 is the default layer, and nothing is queued on it because the definition has no data
    // yet.
    EXPECT_EQ(cam->renderables[4], nullptr);
    // The camera's queue is flushed inside the same begin/end pair as the render call.
    cam->enqueue();
    r->end_frame();
    frame();
    // After one update the data exists and the definition points back at the component that owns
    // it.
    ASSERT_NE(ps->def->data, nullptr);
    EXPECT_EQ(ps->def->component, ps);
}

}  // namespace
