// GO, a game object: one body of the world's physics simulation carrying a
// list of components. Scripts never hold a game object directly; they hold
// its GOHandle, which dereferences to the game object and turns invalid
// (null) when the game object is deleted, so a stale handle raises a script
// error instead of reaching freed memory.
//
// Units: positions, velocities, forces and linear impulses cross between
// scripts and the physics world through the factor 64 (pixels per metre);
// angles, angular velocities, torques, angular impulses, mass and inertia
// pass unchanged.
//
// A new game object's body is static at (0, 0), angle 0, with fixed
// rotation on, sleeping allowed, awake, active, gravity scale 1, and no
// velocity or damping.
//
// The physics world walks every body it holds several times a step, static
// ones included. So the body is made only when something needs it (a body
// type other than static, a collision shape, a joint, a flag or scale that
// differs from the new body's); until then the game object keeps its
// position and angle itself and answers every query as that static body
// would. Engine code reaches the body through physics_body(), which makes
// it on first use at the kept position and angle.
#pragma once

#include <box2d/box2d.h>

#include "core/ref.h"
#include "core/vector.h"
#include "script/ooc.h"
#include "world/links.h"
#include "world/message.h"
#include "script/script_type.h"

class World;
class Component;
class GOHandle;

constexpr float PIXELS_PER_METRE = 64.0f;
constexpr float METRES_PER_PIXEL = 1.0f / 64.0f;

// The script form of a body type: an integer that must be 0 (static),
// 1 (kinematic) or 2 (dynamic); anything else raises a script error before
// the physics library sees it.
struct BodyType {
    int value;
};

// The script form of a game object's world: readable; a write must name the
// world the game object is already in (moving between worlds is refused,
// since the object, its body and its list links all belong to its world).
struct OwnWorld {
    World* world;
};

class GO : public Object {
    ZREFLECTED
    Link_<GO> message_node;    // in the world's messaging list while the inbox is not empty
    int world_slot = -1;       // index in the world's gos
    SimpleDLL components;      // initialised components, ascending priority
    SimpleDLL new_components;  // attached, not yet initialised, newest first
    SimpleDLL messages;        // messages being delivered now
    SimpleDLL inbox;           // messages waiting for delivery
    World* world;

    using Owner = World;

    explicit GO(World* world);
    ~GO() override;

    // Slot 6, overridable: initialises the components added since the last
    // update (init, then into the priority-ordered lists), newest first.
    virtual void update(float dt);

    // Marked for deletion, which happens at the world's next game-object
    // pass (the script property delete_me).
    int get_delete_me() const { return delete_me_; }
    void set_delete_me(int flag);

    // The game object's handle, made on first request; the game object
    // holds one reference on it until it is deleted.
    GOHandle* handle();
    GOHandle* existing_handle() const { return handle_.get(); }
    // Scripts hold a game object through its handle: its world owns it.
    Object* script_handle() override;

    // The physics body, made on first use (see above); existing_body() is
    // null until then.
    b2Body* physics_body();
    b2Body* existing_body() const { return body_; }

    void pos(Vector_* out) const;
    void vel(Vector_* out) const;
    void set_pos(const Vector_* p);
    void set_vel(const Vector_* v);
    // The same by value: the script properties pos and vel.
    Vector_ get_pos_value() const;
    Vector_ get_vel_value() const;
    void set_pos_value(Vector_ p) { set_pos(&p); }
    void set_vel_value(Vector_ v) { set_vel(&v); }
    float angle() const;
    void set_angle(float a);
    float angle_rate() const;
    void set_angle_rate(float w);
    float get_gravity_scale() const;
    void set_gravity_scale(float s);
    int get_body_type() const;
    void set_body_type(int type);  // values outside 0..2 are ignored
    int get_active() const;
    void set_active(int flag);
    int fixed_rotation() const;
    void set_fixed_rotation(int flag);
    float mass() const;
    float inertia() const;
    void apply_impulse(Vector_ impulse);
    void apply_angular_impulse(float impulse);
    void apply_torque(float torque);
    void apply_force(Vector_ force);

    // The first component of class `type` (or a descendant) after
    // `previous`, initialised ones first in priority order, then the new
    // ones; null when none matches.
    Component* find_component(TypeInfo* type, Component* previous);
    // A new instance of `type` built with this game object as its argument.
    Object* add_component(TypeInfo* type);

    // Messages: see world/message.h.
    Message* create_message(int kind, const char* content, unsigned length);
    void send_message(Message* m);
    void messages_received();

    // Raw script methods: add_component(name [, properties]),
    // create_message(kind, content), has_message(kind).
    int script_add_component(lua_State* L, int self);
    int script_create_message(lua_State* L, int self);
    int has_message(lua_State* L, int self);

    // The script forms of body_type.
    BodyType script_body_type() const { return BodyType{get_body_type()}; }
    void set_script_body_type(BodyType t) { set_body_type(t.value); }
    OwnWorld script_world() const { return OwnWorld{world}; }
    void set_script_world(OwnWorld) {}

private:
    friend class World;
    b2Body* body_ = nullptr;
    // Without a body: its position in metres and its angle.
    b2Vec2 parked_pos_{0.0f, 0.0f};
    float parked_angle_ = 0.0f;
    Ref<GOHandle> handle_;
    int delete_me_ = 0;
    bool updating_ = false;  // inside update(): a second entry is refused
    // The world's game-object pass visits only game objects with something
    // to do: new components, a deletion mark, or an update of their own (a
    // script's override). `waiting_` is set while the world has this one
    // queued for a visit; `typed_` once the world has looked at its class.
    bool waiting_ = false;
    bool typed_ = false;
    bool own_update_ = false;  // its update is not GO's: visited every pass
};

ZOVERRIDES(GO, Object)
    ZOVERRIDE1(6, update, float)
ZOVERRIDES_END

// A script's reference to a game object; outlives it and then stands for
// nothing.
class GOHandle : public Object {
    ZREFLECTED
    GO* go;

    using Owner = GO;

    explicit GOHandle(GO* go) : go(go) {}
    Object* dereference() override { return go; }
    const TypeInfo* target_type() const override { return &GO::Type; }
};

// Game objects cross as their handles: pushing a GO* pushes the userdata of
// its handle (nil for null). Checking accepts a handle, whose game object is
// taken, or the userdata of a game object itself (a spawned one); nil
// raises "game object expected, got nil", a handle whose game object is
// gone "is a GO that is already freed".
template <>
struct LuaValue<GO*> {
    static void check(lua_State* L, GO** out, int index);
    static void push(lua_State* L, GO* value);
};

template <>
struct zs::ScriptType<OwnWorld> {
    static const char* name() { return "World"; }
};
template <>
struct LuaValue<OwnWorld> {
    static void check(lua_State* L, OwnWorld* out, int index);
    static void push(lua_State* L, OwnWorld value);
};

template <>
struct zs::ScriptType<BodyType> {
    static const char* name() { return "body_type"; }
};
template <>
struct LuaValue<BodyType> {
    static void check(lua_State* L, BodyType* out, int index);
    static void push(lua_State* L, BodyType value) { lua_pushinteger(L, value.value); }
};
