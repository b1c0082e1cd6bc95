// Particle systems: a fixed-capacity pool of particles whose behaviour comes
// from small pluggable parts, built from a script's sysdef table and driven
// by a game-object component.
//
//   SystemDefinition      the pool: capacity, feature set, storage, the parts
//   ParticleActivator     brings free particles to life
//   ParticleSystemInitializer   gives free particles their starting values
//   ParticleSystemUpdater       advances every particle each update
//   ParticleSystemTerminator    returns particles to the free pool
//   SystemRenderer        draws the live particles (effects/particle_renderers.h)
//   CParticleSystem       the component: `def` holds its definition
//
// Storage. Each feature (ParticleFeature) is one array with an element per
// slot; the arrays of the features present sit in one malloc'd block in
// ascending bit order, each padded to a multiple of 8 bytes. The block is
// allocated by init() and never resized; the components write every value
// before it is read.
//
// Ownership. The definition owns its parts: it deletes its activator and
// every listed component when it goes, and hands its renderer to
// Renderable::destroy (a deletion queued behind everything that may still
// draw it). A part points back at its definition without holding a count
// (a count each way would keep both alive for ever); a script reference to
// a part outlives nothing, since deleting the part clears its anchor. A
// CParticleSystem holds one counted reference on its definition.
//
// Scripts never build definitions or parts directly: their classes are made
// only from a sysdef table, so game:create_object refuses them. Every
// mistake a table can hold (an unknown or unsuitable type, a feature its
// renderer reads that no component declared, a bad capacity) is a script
// error in the assigning script, and the component's `def` stays as it was.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/listlib.h"
#include "core/random.h"
#include "core/ref.h"
#include "core/renderer.h"
#include "core/vector.h"
#include "script/ooc.h"
#include "world/component.h"
#include "world/links.h"

class Camera;
class CParticleSystem;
class SystemRenderer;
class ParticleActivator;
class ParticleSystemComponent;

// Per-particle arrays, one bit each. Bit 1 is not a feature.
enum ParticleFeature : uint32_t {
    PF_ACTIVE = 2,    // uint8_t: 0 free, otherwise alive (components write 1)
    PF_POSITION = 4,  // Vector_: world coordinates
    PF_VELOCITY = 8,  // Vector_: units per second
    PF_EXTRA_VECTOR = 16,
    PF_COLOR = 32,  // Color
    PF_SCALE = 64,  // float: size factor
    PF_EXTRA_FLOAT_128 = 128,
    PF_EXTRA_FLOAT_256 = 256,
    PF_EXTRA_FLOAT_512 = 512,
    PF_LIFE = 1024,  // float: remaining life in seconds
    PF_EXTRA_FLOAT_2048 = 2048,
};

// The largest capacity a sysdef table may ask for. Every slot is updated
// and drawn each frame: at 65,536 a system already takes tens of
// milliseconds a frame under a software GL, and ten times more would cost
// seconds a frame and gigabytes. More particles take more systems.
constexpr uint32_t PARTICLE_CAPACITY_MAX = 1u << 16;

// The storage size of `capacity` slots of the features in `features`
// (bits that name no feature take no space).
size_t particle_features_size(uint32_t features, uint32_t capacity);

class SystemDefinition : public Object {
    ZREFLECTED
    SimpleDLL initializers;  // Link_<ParticleSystemComponent>, in the order added
    SimpleDLL updaters;
    SimpleDLL terminators;
    Random_ random;                        // seeded with 1234 at construction
    CParticleSystem* component = nullptr;  // the component that last initialised it
    SystemRenderer* renderer = nullptr;
    ParticleActivator* activator = nullptr;  // a PSAlwaysActivator at first
    uint32_t capacity;
    uint32_t features = 0;
    int32_t layer = 4;
    void* data = nullptr;  // the storage block; allocated by init()

    using Owner = NoOwner;

    explicit SystemDefinition(uint32_t capacity);
    ~SystemDefinition() override;
    SystemDefinition(const SystemDefinition&) = delete;
    SystemDefinition& operator=(const SystemDefinition&) = delete;

    // Builds a t with this definition as its argument and files it under
    // the role it is a kind of, ORing its features into `features`. A type
    // of none of the three roles is a script error ("unrecognized particle
    // system component type") and changes nothing.
    ParticleSystemComponent* add_component(TypeInfo* t);
    // Replaces the activator by a new t (which must be a ParticleActivator).
    void set_activator(TypeInfo* t);
    // Replaces the renderer by a new t (which must be a SystemRenderer).
    void set_renderer(TypeInfo* t);
    // The activator, then the updaters, initializers and terminators: the
    // first that is a kind of t, or null.
    ParticleSystemComponent* find_component(TypeInfo* t);

    size_t features_size() const { return particle_features_size(features, capacity); }
    bool supports_feature(uint32_t f) const { return (features & f) == f && f != 0; }
    // Offset of feature f's array in the storage. Engine code asks only for
    // features the definition has (callers check supports_feature); asking
    // for another stops the program ("feature %d is not in this system",
    // "feature %d is not declared in the feature table").
    size_t system_offset(uint32_t f) const;
    uint8_t* system_featurech(uint32_t f) { return static_cast<uint8_t*>(data) + system_offset(f); }
    Vector_* system_featurev(uint32_t f) {
        return reinterpret_cast<Vector_*>(static_cast<char*>(data) + system_offset(f));
    }
    float* system_featuref(uint32_t f) {
        return reinterpret_cast<float*>(static_cast<char*>(data) + system_offset(f));
    }
    Color* system_featurec(uint32_t f) {
        return reinterpret_cast<Color*>(static_cast<char*>(data) + system_offset(f));
    }

    // Life steps. init: allocate fresh storage, first_initialize every
    // initializer, activate(0). update: initialize, activate (when enabled),
    // update, terminateExpired. render: the renderer submits. update and
    // render do nothing before init.
    void init();
    void update(float dt);
    void render(Camera* camera);

    // The owning game object's position (0, 0 without one).
    Vector_ origin() const;
};

// Definitions reach scripts as object userdata (the generic object
// conversion). Scripts store one only through CParticleSystem's `def`,
// whose property record (in psystem.cpp) keeps the counts.

// Builds a definition from the sysdef table at `index`. Script errors
// leave nothing behind.
Ref<SystemDefinition> sysdef_from_table(lua_State* L, int index);
// The value of a store into `def`: a sysdef table builds a new definition,
// a definition userdata is shared, nil gives null.
Ref<SystemDefinition> sysdef_check(lua_State* L, int index);

class ParticleSystemComponent : public Object {
    ZREFLECTED
    Link_<ParticleSystemComponent> node;  // in one of the definition's lists
    SystemDefinition* definition;         // the owning definition (not counted)

    using Owner = NoOwner;

    explicit ParticleSystemComponent(SystemDefinition* def);
    ~ParticleSystemComponent() override;
    // The features this component reads or writes.
    virtual uint32_t required_features() const { return 0; }
};

class ParticleSystemInitializer : public ParticleSystemComponent {
    ZREFLECTED
    explicit ParticleSystemInitializer(SystemDefinition* def) : ParticleSystemComponent(def) {}
    virtual void first_initialize() {}  // at init, over every slot
    virtual void initialize() {}        // every update, over the free slots
};

class ParticleSystemUpdater : public ParticleSystemComponent {
    ZREFLECTED
    explicit ParticleSystemUpdater(SystemDefinition* def) : ParticleSystemComponent(def) {}
    virtual void update(float) {}
};

class ParticleSystemTerminator : public ParticleSystemComponent {
    ZREFLECTED
    explicit ParticleSystemTerminator(SystemDefinition* def) : ParticleSystemComponent(def) {}
    virtual void terminateExpired() {}
};

class ParticleActivator : public ParticleSystemComponent {
    ZREFLECTED
    int32_t enabled = 1;
    explicit ParticleActivator(SystemDefinition* def) : ParticleSystemComponent(def) {}
    virtual void activate(float) {}
};

// Draws a definition's live particles in two halves: submit() on the game
// side copies what it needs into a frame record and queues it on a camera
// layer; render(record) draws it on the render side.
class SystemRenderer : public Renderable {
    ZREFLECTED
    using Owner = NoOwner;

    SystemRenderer() = default;
    virtual void submit(Camera*, int /*layer*/, SystemDefinition*) {}
    // The features submit reads; a sysdef table whose components do not
    // declare them all is refused.
    virtual uint32_t required_features() const { return 0; }
};

class CParticleSystem : public Component {
    ZREFLECTED
    Ref<SystemDefinition> def;

    explicit CParticleSystem(GO* go);
    ~CParticleSystem() override;

    // Without a definition each of these does nothing. A definition set
    // after init() is initialised by the next update.
    void init() override;
    void update(float dt) override;
    void render(Camera* camera) override;
    // Engine code's way to set `def`: takes a reference on d, releases the
    // previous definition.
    void set_def(SystemDefinition* d);
};
