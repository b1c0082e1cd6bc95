// GO: the body, the component lists, the physics surface, messages and the
// script surface of game objects; GOHandle.
#include "world/gameobject.h"

#include <cstring>
#include <new>

#include "core/fail.h"
#include "core/renderer.h"
#include "core/zinder.h"
#include "script/method.h"
#include "world/component.h"
#include "world/game.h"
#include "world/physics_compat.h"
#include "world/world.h"

namespace {

b2Vec2 to_metres(const Vector_* v) {
    return b2Vec2(v->x * METRES_PER_PIXEL, v->y * METRES_PER_PIXEL);
}

Vector_ to_pixels(const b2Vec2& v) { return Vector_{v.x * PIXELS_PER_METRE, v.y * PIXELS_PER_METRE}; }

// Insert `c` into a priority-ordered list after every component whose
// priority is not greater than its own. The list is sorted, so that is the
// last such component: scanning from the tail finds it in a step or two
// for the common case of adding behind many equal or lower priorities.
void insert_by_priority(SimpleDLL& list, Link_<Component>* link, ComponentPriority p) {
    DLLNode_* n = list.tail;
    while (n && Link_<Component>::of(n)->priority > p) n = n->prev;
    if (n)
        list.insert_after(n, &link->node);
    else
        list.add_head_node(&link->node);
}

// Forget the sender of every message still waiting anywhere in the game:
// its handle may go with it.
void forget_sender(World* home, GOHandle* handle) {
    auto scrub = [handle](World* w) {
        for (DLLNode_* g = w->messaging.head; g; g = g->next)
            for (DLLNode_* m = Link_<GO>::of(g)->inbox.head; m; m = m->next) {
                Message* msg = reinterpret_cast<Message*>(m);
                if (msg->source == handle) msg->source = nullptr;
            }
    };
    if (!home->game) {
        scrub(home);
        return;
    }
    for (DLLNode_* w = home->game->worlds.head; w; w = w->next) scrub(Link_<World>::of(w));
}

// A message in the current frame's arena. A script caller (L set) gets a
// script error when no frame is open; engine code stops the program.
Message* frame_message(lua_State* L, GOHandle* source, int kind, const char* content,
                       uint32_t length) {
    void* memory = zs::frame_memory(L, Message::block_size(length));
    return message_init(memory, source, kind, content, length);
}

}  // namespace

GO::GO(World* owner) : world(owner) {
    message_node.owner = this;
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(0.0f, 0.0f);
    def.angle = 0.0f;
    def.fixedRotation = true;
    def.allowSleep = true;
    def.awake = true;
    def.enabled = true;
    def.gravityScale = 1.0f;
    b2compat::set_user_data(&def, this);
    body = world->physics.CreateBody(&def);
    world->gos.append(this);
    // The first pass looks at its class (a script's subclass may update).
    world->wake(this);
}

void GO::set_delete_me(int flag) {
    delete_me_ = flag;
    if (flag) world->wake(this);
}

GO::~GO() {
    // The world's stage property must not outlive its game object.
    if (world->stage == this) world->stage = nullptr;
    while (components.head) delete Link_<Component>::of(components.head);
    while (new_components.head) delete Link_<Component>::of(new_components.head);
    // Destroying the body ends its contacts, and sensors of other game
    // objects post "END" with this game object's handle as the source; the
    // handle is let go only afterwards, so forgetting the sender below
    // reaches those messages too and none keeps a handle that is freed.
    world->physics.DestroyBody(body);
    world->gos.remove(this);
    if (waiting_) world->forget(this);
    if (handle_) {
        forget_sender(world, handle_);
        handle_->go = nullptr;
        handle_->release();
        handle_ = nullptr;
    }
    if (!inbox.is_empty()) world->messaging.remove_node(&message_node.node);
}

Object* GO::script_handle() { return handle(); }

GOHandle* GO::handle() {
    if (!handle_) handle_ = new GOHandle(this);  // refcount 1: this game object's reference
    return handle_;
}

namespace {
// Marks a game object's update as running for the scope's lifetime, also
// when a script error unwinds through it.
struct UpdateScope {
    bool& running;
    explicit UpdateScope(bool& flag) : running(flag) { running = true; }
    ~UpdateScope() { running = false; }
};
}  // namespace

void GO::update(float) {
    // A component's init may call back into scripts, which could call this
    // update again: the lists below would be walked and relinked twice.
    if (updating_) script_error("a game object's update cannot run again while it runs");
    UpdateScope scope(updating_);
    DLLNode_* n = new_components.head;
    while (n) {
        DLLNode_* next = n->next;
        Component* c = Link_<Component>::of(n);
        c->init();
        new_components.remove_node(n);
        insert_by_priority(components, &c->go_node, c->priority);
        world->components.add(c);
        c->initialized_ = true;
        n = next;
    }
}

void GO::pos(Vector_* out) const { *out = to_pixels(body->GetPosition()); }
void GO::vel(Vector_* out) const { *out = to_pixels(body->GetLinearVelocity()); }

Vector_ GO::slow_get_pos() const {
    Vector_ v;
    pos(&v);
    return v;
}

Vector_ GO::slow_get_vel() const {
    Vector_ v;
    vel(&v);
    return v;
}

void GO::set_pos(const Vector_* p) { body->SetTransform(to_metres(p), body->GetAngle()); }
void GO::set_vel(const Vector_* v) { body->SetLinearVelocity(to_metres(v)); }
float GO::angle() const { return body->GetAngle(); }
void GO::set_angle(float a) { body->SetTransform(body->GetPosition(), a); }
float GO::angle_rate() const { return body->GetAngularVelocity(); }
void GO::set_angle_rate(float w) { body->SetAngularVelocity(w); }
float GO::get_gravity_scale() const { return body->GetGravityScale(); }
void GO::set_gravity_scale(float s) { body->SetGravityScale(s); }
int GO::get_body_type() const { return static_cast<int>(body->GetType()); }
void GO::set_body_type(int type) { b2compat::set_type(body, type); }
int GO::get_active() const { return b2compat::active(body) ? 1 : 0; }
void GO::set_active(int flag) { b2compat::set_active(body, flag != 0); }
int GO::fixed_rotation() const { return body->IsFixedRotation() ? 1 : 0; }
void GO::set_fixed_rotation(int flag) { b2compat::set_fixed_rotation(body, flag != 0); }
float GO::mass() const { return body->GetMass(); }
float GO::inertia() const { return body->GetInertia(); }

void GO::apply_impulse(Vector_ impulse) {
    b2compat::apply_linear_impulse(body, to_metres(&impulse));
}
void GO::apply_angular_impulse(float impulse) { b2compat::apply_angular_impulse(body, impulse); }
void GO::apply_torque(float torque) { b2compat::apply_torque(body, torque); }
void GO::apply_force(Vector_ force) { b2compat::apply_force(body, to_metres(&force)); }

Component* GO::find_component(TypeInfo* type, Component* previous) {
    DLLNode_* n;
    bool in_new = false;
    if (!previous) {
        n = components.head;
    } else if (previous->initialized_) {
        n = previous->go_node.node.next;
    } else {
        n = previous->go_node.node.next;
        in_new = true;
    }
    if (!in_new) {
        for (; n; n = n->next) {
            Component* c = Link_<Component>::of(n);
            if (c->typeinfo()->isInstanceOf(type)) return c;
        }
        n = new_components.head;
    }
    for (; n; n = n->next) {
        Component* c = Link_<Component>::of(n);
        if (c->typeinfo()->isInstanceOf(type)) return c;
    }
    return nullptr;
}

Object* GO::add_component(TypeInfo* type) { return type->makeInstance(this); }

Message* GO::create_message(int kind, const char* content, unsigned length) {
    return frame_message(nullptr, handle(), kind, content, length);
}

void GO::send_message(Message* m) {
    if (m->holder) {
        // Already waiting or being delivered somewhere: post a copy.
        m = frame_message(nullptr, m->source, m->kind, m->content(), m->length);
    }
    if (inbox.is_empty()) world->messaging.add_head_node(&message_node.node);
    m->holder = this;
    inbox.add_tail_node(&m->node);
}

void GO::messages_received() {
    for (DLLNode_* n = components.head; n; n = n->next)
        Link_<Component>::of(n)->messages_received();
    for (DLLNode_* n = messages.head; n; n = n->next) reinterpret_cast<Message*>(n)->holder = nullptr;
    messages.zero();
}

int GO::script_add_component(lua_State* L, int self) {
    TypeInfo* type = nullptr;
    LCcheck(L, &type, self + 1);
    if (type != &Component::Type && !type->isInstanceOf(&Component::Type))
        script_error("`%s' is not a component class", type->name());
    bool configure = lua_gettop(L) == self + 2;
    if (configure && !lua_istable(L, self + 2)) {
        char expected[128];
        snprintf(expected, sizeof expected, "table of %s properties", type->name());
        zs::type_error(L, self + 2, expected);
    }
    Object* obj = add_component(type);
    if (configure && obj) {
        // A bad property table leaves the game object as it was.
        try {
            LCconfigure_object(L, obj, self + 2);
        } catch (...) {
            delete obj;
            throw;
        }
    }
    LCpush_lut(L, obj);
    return 1;
}

int GO::script_create_message(lua_State* L, int self) {
    int kind = 0;
    LCcheck(L, &kind, self + 1);
    size_t length = 0;
    const char* content = "";
    int t = lua_type(L, self + 2);
    if (t == LUA_TSTRING || t == LUA_TNUMBER) content = lua_tolstring(L, self + 2, &length);
    Message* m = frame_message(L, handle(), kind, content, static_cast<uint32_t>(length));
    LuaValue<Message*>::push(L, m);
    return 1;
}

int GO::has_message(lua_State* L, int self) {
    int kind = 0;
    LCcheck(L, &kind, self + 1);
    int count = 0;
    for (DLLNode_* n = messages.head; n; n = n->next) {
        Message* m = reinterpret_cast<Message*>(n);
        if (m->kind != kind) continue;
        if (count == 0) lua_newtable(L);
        LuaValue<Message*>::push(L, m);
        lua_rawseti(L, -2, ++count);
    }
    return count ? 1 : 0;
}

void LuaValue<GO*>::check(lua_State* L, GO** out, int index) {
    if (lua_isnoneornil(L, index)) zs::type_error(L, index, "game object");
    Object* obj = LCcheck_object_kind(L, index, &Object::Type, "game object");
    GO* go = nullptr;
    if (obj->typeinfo()->isInstanceOf(&GOHandle::Type)) {
        go = static_cast<GOHandle*>(obj)->go;
    } else if (obj->typeinfo()->isInstanceOf(&GO::Type)) {
        go = static_cast<GO*>(obj);
    } else {
        char message[128];
        snprintf(message, sizeof message, "game object expected, got %s", obj->typeinfo()->name());
        zs::arg_error(L, index, message);
    }
    if (!go) zs::arg_error(L, index, "is a GO that is already freed");
    *out = go;
}

void LuaValue<GO*>::push(lua_State* L, GO* value) {
    if (value)
        LCpush_lut(L, value->handle());
    else
        lua_pushnil(L);
}

void LuaValue<BodyType>::check(lua_State* L, BodyType* out, int index) {
    int type = 0;
    LCcheck(L, &type, index);
    if (!b2compat::valid_body_type(type))
        zs::arg_error(L, index, "body type must be 0 (static), 1 (kinematic) or 2 (dynamic)");
    out->value = type;
}

void LuaValue<OwnWorld>::check(lua_State* L, OwnWorld* out, int index) {
    World* w = LCcheck_object_of<World>(L, index);
    if (w != out->world) zs::arg_error(L, index, "a game object cannot move to another world");
}

void LuaValue<OwnWorld>::push(lua_State* L, OwnWorld value) { LCpush_lut(L, value.world); }

ZCLASS(GOHandle, Object)
ZCLASS_END

ZCLASS(GO, Object)
    ZGETSET(pos, slow_get_pos, slow_set_pos)
    ZGETSET(vel, slow_get_vel, slow_set_vel)
    ZGETSET(angle, angle, set_angle)
    ZGETSET(angle_rate, angle_rate, set_angle_rate)
    ZGETSET(gravity_scale, get_gravity_scale, set_gravity_scale)
    ZGETSET(body_type, script_body_type, set_script_body_type)
    ZGETSET(active, get_active, set_active)
    ZGETSET(fixed_rotation, fixed_rotation, set_fixed_rotation)
    ZGETSET(delete_me, get_delete_me, set_delete_me)
    ZGETSET(world, script_world, set_script_world)
    ZMETHOD(update)
    ZMETHOD(apply_impulse)
    ZMETHOD(apply_angular_impulse)
    ZMETHOD(apply_torque)
    ZMETHOD(apply_force)
    ZMETHOD(mass)
    ZMETHOD(inertia)
    ZMETHOD(find_component)
    ZMETHOD(send_message)
    ZMETHOD_NAMED("add_component", script_add_component, Raw)
    ZMETHOD_NAMED("create_message", script_create_message, Raw)
    ZRAW(has_message)
ZCLASS_END
