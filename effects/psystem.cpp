// Particle system framework: definitions, their storage, the four roles of
// particle components, the sysdef table reader and CParticleSystem.
#include "effects/psystem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/fail.h"
#include "core/frame_stats.h"
#include "effects/particle_components.h"
#include "script/binding.h"
#include "script/doc_table.h"
#include "world/camera.h"
#include "world/gameobject.h"

namespace {

// One row per feature: its bit in `features` and how many bytes each slot's element takes.
struct FeatureEntry {
    uint32_t bit;
    uint32_t size;  // bytes per particle
};

// The feature table, in ascending bit order.
constexpr FeatureEntry kFeatures[] = {
    {PF_ACTIVE, 1},          {PF_POSITION, 8}, {PF_VELOCITY, 8},         {PF_EXTRA_VECTOR, 8},
    {PF_COLOR, 16},          {PF_SCALE, 4},    {PF_EXTRA_FLOAT_128, 4},  {PF_EXTRA_FLOAT_256, 4},
    {PF_EXTRA_FLOAT_512, 4}, {PF_LIFE, 4},     {PF_EXTRA_FLOAT_2048, 4},
};

// The byte length of one feature's array, rounded up to a multiple of 8. For example, PF_ACTIVE
// with capacity 10 is 10 bytes, padded to 16, while PF_POSITION with capacity 10 is 80 bytes and
// stays 80.
size_t array_size(const FeatureEntry& e, uint32_t capacity) {
    return (size_t(e.size) * capacity + 7) & ~size_t(7);
}

template <class T>
T* list_owner(DLLNode_* n) {
    // Recovers the component that owns a list node and casts it to the role type. The cast is
    // valid only because add_component filed each part under the role its type was checked
    // against.
    return static_cast<T*>(Link_<ParticleSystemComponent>::of(n));
}

}  // namespace

// Sums the padded array sizes of every feature in `features`. Bits with no row in kFeatures add
// nothing.
size_t particle_features_size(uint32_t features, uint32_t capacity) {
    size_t total = 0;
    for (const FeatureEntry& e : kFeatures)
        if (features & e.bit) total += array_size(e, capacity);
    return total;
}

// ---------------------------------------------------------------------------
// SystemDefinition

// Every definition alive, for the statistics' particle count: counted only
// when someone asks (game:stats(), the overlay).
static std::vector<SystemDefinition*>& live_definitions() {
    // A function-local static, so it is built on first use. Definitions constructed from other
    // files' static initialisers still find a live list.
    static std::vector<SystemDefinition*> all;
    return all;
}

static double live_particles() {
    double n = 0;
    for (SystemDefinition* d : live_definitions()) {
        if (!d->data || !(d->features & PF_ACTIVE)) continue;
        const uint8_t* active = static_cast<const uint8_t*>(d->data) + d->system_offset(PF_ACTIVE);
        // Counts the slots whose PF_ACTIVE byte is nonzero, the same test the renderers use for a
        // live particle.
        for (uint32_t i = 0; i < d->capacity; ++i) n += active[i] != 0;
    }
    return n;
}

// Runs during static initialisation only to register the counter; the bool itself is never read.
[[maybe_unused]] static const bool particle_counter_registered = [] {
    frame_stats_add_counter("particles", live_particles);
    return true;
}();

SystemDefinition::SystemDefinition(uint32_t n) : capacity(n) {
    live_definitions().push_back(this);
    // A fixed seed, so every definition's generator starts the same sequence.
    random_init(&random, 1234);
    // Every definition starts with an activator. set_activator replaces it, and the sysdef reader
    // keeps this one when the table has no activator table.
    activator = new PSAlwaysActivator(this);
}

SystemDefinition::~SystemDefinition() {
    std::vector<SystemDefinition*>& live = live_definitions();
    for (size_t i = 0; i < live.size(); ++i)
        if (live[i] == this) {
            // Swaps this entry with the last one and pops it. Removal costs the same for any
            // entry, but the list's order is not kept.
            live[i] = live.back();
            live.pop_back();
            break;
        }
    // The activator is not in any of the three lists, so its destructor finds nothing to unlink.
    delete activator;
    for (SimpleDLL* list : {&initializers, &updaters, &terminators})
        while (list->head) delete Link_<ParticleSystemComponent>::of(list->head);
    free(data);
    // The renderer is handed to destroy() rather than deleted here, because a queued frame may
    // still draw it.
    if (renderer) renderer->destroy();
    // Deleted while a component still holds it: that reference is to this
    // very object, so it is dropped, not released.
    if (component && component->def == this) component->def.detach();
}

ParticleSystemComponent* SystemDefinition::add_component(TypeInfo* t) {
    SimpleDLL* list = nullptr;
    // A ParticleActivator type matches none of the three roles and ends in the script error.
    // Activators come only through set_activator.
    if (t->is_instance_of(&ParticleSystemInitializer::Type))
        list = &initializers;
    else if (t->is_instance_of(&ParticleSystemUpdater::Type))
        list = &updaters;
    else if (t->is_instance_of(&ParticleSystemTerminator::Type))
        list = &terminators;
    else
        script_error("unrecognized particle system component type");
    // The factory receives this definition as its owner; ZPARTICLE_FACTORY casts it back and
    // passes it to the constructor.
    auto* c = static_cast<ParticleSystemComponent*>(t->factory()(this));
    list->add_tail_node(&c->node.node);
    // Features only accumulate: nothing removes a bit, even when a part is deleted.
    features |= c->required_features();
    return c;
}

void SystemDefinition::set_activator(TypeInfo* t) {
    if (!t->is_instance_of(&ParticleActivator::Type))
        script_error("`%s' is not a particle activator", t->name());
    // The new activator is built before the old one is deleted. The old activator's feature bits
    // stay in `features`.
    auto* a = static_cast<ParticleActivator*>(t->factory()(this));
    delete activator;
    activator = a;
    features |= a->required_features();
}

void SystemDefinition::set_renderer(TypeInfo* t) {
    if (!t->is_instance_of(&SystemRenderer::Type))
        script_error("`%s' is not a particle system renderer", t->name());
    auto* r = static_cast<SystemRenderer*>(t->factory()(this));
    // A renderer adds no features here. What it reads is checked against `features` at the end of
    // sysdef_from_table.
    if (renderer) renderer->destroy();
    renderer = r;
}

ParticleSystemComponent* SystemDefinition::find_component(TypeInfo* t) {
    // The activator is looked at before the lists, so a query for ParticleSystemComponent returns
    // it.
    if (activator && activator->typeinfo()->is_instance_of(t)) return activator;
    for (SimpleDLL* list : {&updaters, &initializers, &terminators})
        for (DLLNode_* n = list->head; n; n = n->next) {
            ParticleSystemComponent* c = Link_<ParticleSystemComponent>::of(n);
            if (c->typeinfo()->is_instance_of(t)) return c;
        }
    return nullptr;
}

size_t SystemDefinition::system_offset(uint32_t f) const {
    // A value of several bits passes the first test when all of them are present, but no row
    // matches it, so it reaches the second fail_exit. For example, PF_POSITION|PF_COLOR does this.
    if (!(features & f) || (features & f) != f) fail_exit("feature %d is not in this system", int(f));
    size_t offset = 0;
    // Offsets add up the padded arrays of the features present, in table order. With ACTIVE,
    // POSITION and COLOR at capacity 10, ACTIVE is at 0, POSITION at 16 and COLOR at 96.
    for (const FeatureEntry& e : kFeatures) {
        if (e.bit == f) return offset;
        if (features & e.bit) offset += array_size(e, capacity);
    }
    fail_exit("feature %d is not declared in the feature table", int(f));
}

void SystemDefinition::init() {
    free(data);
    // Never a null block, even for no features or no slots: a null `data`
    // means "not initialised". Cleared, so an array that no component
    // writes reads as zeros (free slots, no colour) rather than garbage.
    size_t size = features_size();
    // With capacity 0, or no features, `size` is 0 and the block is 8 bytes.
    data = calloc(1, size ? size : 8);
    if (!data) fail_exit("out of memory for %u particles", capacity);
    // Runs after the block exists, since first_initialize writes into it. Storage from a previous
    // init() has already been freed, so its particles are gone.
    for (DLLNode_* n = initializers.head; n; n = n->next)
        list_owner<ParticleSystemInitializer>(n)->first_initialize();
    // Called whether or not the activator is enabled; update() checks `enabled`.
    if (activator) activator->activate(0.0f);
}

// The order is: initializers refill free slots, then the activator brings some to life, then the
// updaters advance, then the terminators free the expired.
void SystemDefinition::update(float dt) {
    if (!data) return;
    for (DLLNode_* n = initializers.head; n; n = n->next)
        list_owner<ParticleSystemInitializer>(n)->initialize();
    if (activator && activator->enabled) activator->activate(dt);
    for (DLLNode_* n = updaters.head; n; n = n->next) list_owner<ParticleSystemUpdater>(n)->update(dt);
    for (DLLNode_* n = terminators.head; n; n = n->next)
        list_owner<ParticleSystemTerminator>(n)->terminateExpired();
}

void SystemDefinition::render(Camera* camera) {
    if (!data || !renderer || !camera) return;
    // The layer comes from the definition, as set by the sysdef table's `layer` (4 by default).
    renderer->submit(camera, layer, this);
}

Vector_ SystemDefinition::origin() const {
    Vector_ g = {0.0f, 0.0f};
    // `component` is set by CParticleSystem::init and cleared by set_def. Without it, or without a
    // game object, the origin is (0, 0).
    if (component && component->go) component->go->pos(&g);
    return g;
}

Object* SystemDefinition::CreateInstance(Object*) {
    // Refuses construction by scripts, so a definition comes only from a sysdef table.
    script_error("a SystemDefinition is made by writing a table to CParticleSystem.def");
}

// The scripting docs and the find_component binding for SystemDefinition.
ZCLASS_OWN_FACTORY(SystemDefinition, Object,
                   "A particle system: its particles and the parts that drive and draw them, "
                   "built from a particle system definition table when one is given to a "
                   "CParticleSystem's `def`. Read it back with `def()` to reach its parts. A "
                   "definition given to several components is driven by the one that started it "
                   "last.")
    ZMADE_BY("by writing a particle system table to `CParticleSystem.def`")
    ZMETHOD(find_component,
            "(name) -> ParticleSystemComponent? The first part of class `name` or one derived "
            "from it, looking at the activator, then the updaters, initializers and terminators; "
            "nil when there is none. Errors when `name` is not a registered class.")
ZCLASS_END

// ---------------------------------------------------------------------------
// Sysdef tables

namespace {

// Pushes t[key] (a raw read) and returns its type.
int raw_field(lua_State* L, int table, const char* key) {
    lua_pushstring(L, key);
    // The pushed value stays on the stack; every caller pops it.
    return lua_rawget(L, table), lua_type(L, -1);
}

// The value on top of the stack, a part of the sysdef table at `index`, is
// bad: an argument error about that table that names the part.
template <class Check>
void check_part(lua_State* L, int index, const char* part, Check&& check) {
    // The value under test is on top, so its index is taken before `check` runs and possibly
    // pushes more.
    const int slot = lua_gettop(L);
    zs::check_part(L, index, slot, part, [&] { check(slot); });
}

// The registered type named by the `name` field of the table at `spec`,
// the part `part` of the sysdef table at `index`.
TypeInfo* spec_type(lua_State* L, int index, int spec, const char* part) {
    // The `name` value is pushed, checked as a registered type, then popped, leaving the stack as
    // it was.
    raw_field(L, spec, "name");
    char where[96];
    // The part label is truncated to fit 96 bytes.
    snprintf(where, sizeof where, "%s field 'name'", part);
    TypeInfo* t = nullptr;
    check_part(L, index, where, [&](int slot) { LCcheck(L, &t, slot); });
    lua_pop(L, 1);
    return t;
}

// Applies the `params` field of the table at `spec`, when it is not nil.
void apply_params(lua_State* L, int index, int spec, const char* part, Object* obj) {
    // raw_field always pushes, even nil, so the pop below runs on both paths.
    if (raw_field(L, spec, "params") != LUA_TNIL) {
        char where[96];
        snprintf(where, sizeof where, "%s field 'params'", part);
        check_part(L, index, where, [&](int slot) { LCconfigure_object(L, obj, slot); });
    }
    lua_pop(L, 1);
}

// A number field of the sysdef table at `index` (the value on top of the stack).
double number_part(lua_State* L, int index, const char* part) {
    double n = 0;
    check_part(L, index, part, [&](int slot) { n = zs::check_number(L, slot); });
    return n;
}

// Truncates toward zero into an int, saturating instead of overflowing.
int32_t truncate_int(double v) {
    // NaN is the only value not equal to itself and gives 0. For example, 3.9 gives 3, -3.9 gives
    // -3, and 1e10 gives 2147483647.
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return int32_t(-2147483647 - 1);
    return int32_t(v);
}

}  // namespace

// The keys sysdef_from_table reads.
static const zs::DocTable sysdef_keys(
    "sysdef", "Particles", "Particle system definition table",
    "The table given to a CParticleSystem's `def` (`go:add_component(\"CParticleSystem\", "
    "{def = {...}})`) builds a new particle system. Its parts are given as part tables, "
    "`{name = \"PSTimeInitializer\", params = {min_life = 0.5}}`. Every update runs the "
    "initializers, the activator, the updaters and the terminators, each kind in the order "
    "given. Any mistake (a missing key, an unknown or unsuitable class, a property the class "
    "does not have, a renderer that draws from particle values no component keeps) is a script "
    "error, and `def` stays as it was. Other keys are ignored.",
    {{"n", "number",
      "How many particles the system holds, all set aside at once: 0 to 65536, truncated "
      "toward zero (more particles take more systems). Required."},
     {"renderer", "table",
      "A part table naming the class that draws the live particles: P_ESSystemRenderer, "
      "P_ES2SystemRenderer or PSC_E2SystemRenderer. Required."},
     {"activator", "table",
      "A part table naming the class that brings particles to life: PSAlwaysActivator (the one "
      "used when this is left out) or PSConstantRateActivator. A value that is not a table is "
      "ignored without an error."},
     {"layer", "number",
      "Camera layer to draw on, 0 (drawn first, at the back) to 6 (last, in front), truncated "
      "toward zero; 4 by default. Any other value is an error."},
     {"components", "table",
      "An array of part tables, each an initializer (PSBoxInitializer, PSTimeInitializer, "
      "PSRandColorInitializer, PSRandScaleInitializer, PSConstColorInitializer), an updater "
      "(PSConstantAccelerationUpdater, PSTimeAlphaUpdater, PSFireColorUpdater) or a terminator "
      "(PSBoxTerminator, PSTimeTerminator); read up to the first nil. Required, even if empty."},
     {"name", "classname", "In a part table: the class of the part. Required."},
     {"params", "table",
      "In a part table, optional: values for the part's properties, by name, set as the part is "
      "made (`{rate = 50}`)."}});

Ref<SystemDefinition> sysdef_from_table(lua_State* L, int index) {
    // Made absolute so that the pushes below do not shift what `index` refers to.
    index = lua_absindex(L, index);
    if (lua_type(L, index) != LUA_TTABLE) zs::type_error(L, index, "sysdef table");
    // Saved so the stack can be restored to exactly this height before returning.
    const int top = lua_gettop(L);

    raw_field(L, index, "n");
    // Truncated before the range test: 10.7 becomes 10 and -0.5 becomes -0, which passes as 0. NaN
    // fails both comparisons and is refused.
    const double n = std::trunc(number_part(L, index, "sysdef field 'n'"));
    lua_pop(L, 1);
    if (!(n >= 0.0 && n <= double(PARTICLE_CAPACITY_MAX)))
        script_error("sysdef table's n must be a particle count from 0 to %u", PARTICLE_CAPACITY_MAX);
    // Released if a script error unwinds the build.
    auto def = Ref<SystemDefinition>::adopt(new SystemDefinition(uint32_t(n)));

    // The renderer table is required, and its type is set before its params are applied, so the
    // params configure the new renderer.
    if (raw_field(L, index, "renderer") != LUA_TTABLE)
        script_error("sysdef table must include a renderer table");
    const int renderer = lua_gettop(L);
    def->set_renderer(spec_type(L, index, renderer, "sysdef field 'renderer'"));
    apply_params(L, index, renderer, "sysdef field 'renderer'", def->renderer);
    lua_pop(L, 1);

    // Any value other than a table leaves the PSAlwaysActivator from the constructor in place.
    if (raw_field(L, index, "activator") == LUA_TTABLE) {
        const int activator = lua_gettop(L);
        def->set_activator(spec_type(L, index, activator, "sysdef field 'activator'"));
        apply_params(L, index, activator, "sysdef field 'activator'", def->activator);
    }
    lua_pop(L, 1);

    if (raw_field(L, index, "layer") != LUA_TNIL) {
        // The value is truncated first, so -0.5 becomes layer 0 and is accepted.
        const int layer = truncate_int(number_part(L, index, "sysdef field 'layer'"));
        if (layer < 0 || layer >= CAMERA_LAYERS)
            script_error("sysdef field 'layer': an integer from 0 to %d expected, got %d", CAMERA_LAYERS - 1,
                         layer);
        def->layer = layer;
    }
    lua_pop(L, 1);

    if (raw_field(L, index, "components") != LUA_TTABLE)
        script_error("sysdef table must contain a components array");
    const int components = lua_gettop(L);
    // Reads entries 1, 2, 3 and so on until the first nil. Anything after a hole is never read.
    for (int k = 1;; ++k) {
        lua_rawgeti(L, components, k);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            break;
        }
        // A non-table entry stops the build. The definition built so far is released through
        // `def`.
        if (!lua_istable(L, -1)) script_error("sysdef tables must contain only psc tables");
        const int spec = lua_gettop(L);
        char part[64];
        snprintf(part, sizeof part, "sysdef field 'components', entry [%d]", k);
        // Each part is filed and its features ORed in before its params are applied. Entries
        // therefore keep the order given within each role.
        ParticleSystemComponent* c = def->add_component(spec_type(L, index, spec, part));
        apply_params(L, index, spec, part, c);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    // What the renderer reads must be in the storage: refuse the table now
    // rather than draw from arrays that do not exist.
    const uint32_t missing = def->renderer->required_features() & ~def->features;
    // Tests each bit from 2 upward; the shift reaches 0 after bit 31 and ends the loop. Bit 1 is
    // not a feature and is skipped.
    for (uint32_t bit = 2; bit; bit <<= 1)
        if (missing & bit) script_error("feature %d is not in this system", int(bit));

    // Drops anything left on the stack above the height saved on entry.
    lua_settop(L, top);
    return def;
}

Ref<SystemDefinition> sysdef_check(lua_State* L, int index) {
    // nil gives a null reference, which clears `def`. A userdata must be a SystemDefinition.
    // Anything else goes to sysdef_from_table, which type-errors on non-tables.
    if (lua_isnil(L, index)) return nullptr;
    if (lua_type(L, index) == LUA_TUSERDATA)
        return Ref<SystemDefinition>(LCcheck_object_of<SystemDefinition>(L, index));
    return sysdef_from_table(L, index);
}

namespace {

// CParticleSystem's `def`: the stored value is a counted reference (a
// sysdef table is built into a definition first), and the definition it
// replaces is released only once the new one is complete.
class DefProperty final : public PropertyInfo {
public:
    // The property's storage size is that of a raw pointer; the reference count lives in
    // CParticleSystem::def.
    DefProperty(TypeInfo* owner, const char* name, const char* description)
        : PropertyInfo(owner, name, unsigned(sizeof(SystemDefinition*))) {
        doc = description;
    }
    // A SystemDefinition, or a sysdef table that builds one.
    const char* value_type() const override { return "SystemDefinition"; }
    void set_value(Object* obj, void* buffer) const override {
        SystemDefinition* d;
        // The pointer is copied out with memcpy, so the buffer needs no pointer alignment.
        memcpy(&d, buffer, sizeof d);
        static_cast<CParticleSystem*>(obj)->set_def(d);
    }
    void get_value(Object* obj, void* buffer) const override {
        SystemDefinition* d = static_cast<CParticleSystem*>(obj)->def.get();
        memcpy(buffer, &d, sizeof d);
    }
    void LCset_value(Object* obj, lua_State* L, int index) const override {
        // The local Ref holds the definition until set_def takes its own reference. For a freshly
        // built one the count goes 1 (adopt), then 2 (set_def), then back to 1 when `d` goes out
        // of scope. A script error before this line leaves `def` untouched.
        Ref<SystemDefinition> d = sysdef_check(L, index);
        static_cast<CParticleSystem*>(obj)->set_def(d.get());
    }
    void LCpush_value(Object* obj, lua_State* L) const override {
        // Pushes the definition or nil, without changing its count.
        LCpush_lut(L, static_cast<CParticleSystem*>(obj)->def.get());
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Particle components

ParticleSystemComponent::ParticleSystemComponent(SystemDefinition* def) : definition(def) {
    // The owner pointer lets Link_::of get from a list node back to this component.
    node.owner = this;
}

ParticleSystemComponent::~ParticleSystemComponent() {
    if (!definition) return;
    // A part is in at most one list, so the search stops at the first match. The activator is in
    // none, and nothing is unlinked for it.
    for (SimpleDLL* list : {&definition->initializers, &definition->updaters, &definition->terminators})
        if (list->contains_node(&node.node)) {
            list->remove_node(&node.node);
            break;
        }
}

// Every part class is built with its owning definition, passed as the factory's owner.
#define ZPARTICLE_FACTORY(C) \
    Object* C::CreateInstance(Object* owner) { return new C(static_cast<SystemDefinition*>(owner)); }

ZPARTICLE_FACTORY(ParticleSystemComponent)
ZPARTICLE_FACTORY(ParticleSystemInitializer)
ZPARTICLE_FACTORY(ParticleSystemUpdater)
ZPARTICLE_FACTORY(ParticleSystemTerminator)
ZPARTICLE_FACTORY(ParticleActivator)

ZCLASS_OWN_FACTORY(ParticleSystemComponent, Object,
                   "The base of every particle system part: activators, initializers, updaters "
                   "and terminators. Parts are made only from a particle system definition "
                   "table; `SystemDefinition:find_component` reaches one to change its "
                   "properties while the system runs.")
    ZMADE_BY("by naming it in a particle system table (see Particle system definition table)")
ZCLASS_END
ZCLASS_OWN_FACTORY(ParticleSystemInitializer, ParticleSystemComponent,
                   "The base of the parts that give particles their starting values: over every "
                   "particle when the system starts, then every update over the free ones. "
                   "Named in a definition table itself, it does nothing.")
ZCLASS_END
ZCLASS_OWN_FACTORY(ParticleSystemUpdater, ParticleSystemComponent,
                   "The base of the parts that advance every particle (free ones too) each "
                   "update. Named in a definition table itself, it does nothing.")
ZCLASS_END
ZCLASS_OWN_FACTORY(ParticleSystemTerminator, ParticleSystemComponent,
                   "The base of the parts that free particles, each update after the updaters. "
                   "Named in a definition table itself, it does nothing.")
ZCLASS_END
ZCLASS_OWN_FACTORY(ParticleActivator, ParticleSystemComponent,
                   "The base of the parts that bring free particles to life, each update after "
                   "the initializers: a definition table's `activator`. Named there itself, it "
                   "brings none to life.")
    ZPROPERTY(enabled,
              "1 (the default) lets the activator bring particles to life; 0 stops new ones "
              "while the live ones run their course. `true` and `false` count as 1 and 0.")
ZCLASS_END

Object* SystemRenderer::CreateInstance(Object*) { return new SystemRenderer(); }
// Renderers are built with no owner. set_renderer is what attaches one to a definition.
ZCLASS_OWN_FACTORY(SystemRenderer, Renderable,
                   "The base of the particle renderers, a definition table's `renderer`. Named "
                   "there itself, it draws nothing.")
ZCLASS_END

// ---------------------------------------------------------------------------
// CParticleSystem

CParticleSystem::CParticleSystem(GO* owner) : Component(owner, PRIORITY_LATE) {}

// Clears the definition's `component` if this one was driving it, and releases the reference.
CParticleSystem::~CParticleSystem() { set_def(nullptr); }

void CParticleSystem::set_def(SystemDefinition* d) {
    // The old reference is moved aside before reset, so re-setting the same definition takes a new
    // count before the old one is dropped. It is never freed in between.
    Ref<SystemDefinition> old = std::move(def);  // released last
    def.reset(d);
    // Only the driving component clears the back-pointer. Another sharer's claim is left alone.
    if (old && old->component == this) old->component = nullptr;
}

void CParticleSystem::init() {
    if (!def) return;
    // Claims the definition and allocates fresh storage. Initialising a shared definition wipes
    // the particles the previous driver had.
    def->component = this;
    def->init();
}

void CParticleSystem::update(float dt) {
    if (!def) return;
    // A definition assigned after init() starts here. One shared with
    // another system is driven by the component that initialised it last.
    if (!def->data || !def->component) init();
    // Another component initialised it later and drives it; this one stays idle.
    if (def->component != this) return;
    def->update(dt);
}

void CParticleSystem::render(Camera* camera) {
    // Only the driver draws a shared definition, so it is drawn once per frame.
    if (!def || def->component != this) return;
    def->render(camera);
}

// Registers CParticleSystem with its `def` property, which is the DefProperty above.
ZCLASS(CParticleSystem, Component,
       "Runs a particle system on its game object and draws it: give `def` a particle system "
       "definition table. Particles live in world coordinates (their boxes are placed relative "
       "to the game object), so those already out stay where they are when it moves.")
    static DefProperty def_property(
        &Self::Type, "def",
        "The particle system it runs and draws. Write a particle system table to build a new "
        "one, a definition read from another CParticleSystem to share it (only the component "
        "that initialised it last runs and draws it), or nil to remove it; a wrong table is a "
        "script error and keeps the definition it had.");
ZCLASS_END
