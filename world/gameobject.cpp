// GO: the body, the component lists, the physics surface, messages and the
// script surface of game objects; GOHandle.
#include "world/gameobject.h"

#include <cmath>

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

// Converts pixels to metres by multiplying by METRES_PER_PIXEL (1/64): {128, -32} pixels becomes
// {2, -0.5} metres.
b2Vec2 to_metres(const Vector_* v) { return b2Vec2(v->x * METRES_PER_PIXEL, v->y * METRES_PER_PIXEL); }

// The reverse of to_metres: each coordinate is multiplied by 64, so {2, -0.5} metres reads back as
// {128, -32} pixels.
Vector_ to_pixels(const b2Vec2& v) { return Vector_{v.x * PIXELS_PER_METRE, v.y * PIXELS_PER_METRE}; }

// Insert `c` into a priority-ordered list after every component whose
// priority is not greater than its own. The list is sorted, so that is the
// last such component: scanning from the tail finds it in a step or two
// for the common case of adding behind many equal or lower priorities.
void insert_by_priority(SimpleDLL& list, Link_<Component>* link, ComponentPriority p) {
    // Example: priorities 1, 2, 2, 5 and p = 2. The loop steps back over 5 and stops at the second
    // 2, so the new component goes after it; components with equal priorities keep the order they
    // were inserted in.
    DLLNode_* n = list.tail;
    while (n && Link_<Component>::of(n)->priority > p) n = n->prev;
    // n is null when the list is empty or every component has a higher priority; the new component
    // then becomes the head.
    if (n)
        list.insert_after(n, &link->node);
    else
        list.add_head_node(&link->node);
}

// Forget the sender of every message still waiting anywhere in the game:
// its handle may go with it.
void forget_sender(World* home, GOHandle* handle) {
    // Only inboxes are scrubbed: the lists of game objects linked in a world's messaging list.
    // Clearing the source leaves the message queued; it is still delivered, but with no sender.
    auto scrub = [handle](World* w) {
        for (DLLNode_* g = w->messaging.head; g; g = g->next)
            for (DLLNode_* m = Link_<GO>::of(g)->inbox.head; m; m = m->next) {
                Message* msg = reinterpret_cast<Message*>(m);
                if (msg->source == handle) msg->source = nullptr;
            }
    };
    // A world outside a game has only its own queues. Otherwise every world of the game is
    // scrubbed, because this handle may be the source of messages posted into another world.
    if (!home->game) {
        scrub(home);
        return;
    }
    for (DLLNode_* w = home->game->worlds.head; w; w = w->next) scrub(Link_<World>::of(w));
}

// A message in the current frame's arena. A script caller (L set) gets a
// script error when no frame is open; engine code stops the program.
Message* frame_message(lua_State* L, GOHandle* source, int kind, const char* content, uint32_t length) {
    // The block is sized by Message::block_size(length), so the content is stored in the same
    // frame-arena block as the message and lives only as long as that frame's memory.
    void* memory = zs::frame_memory(L, Message::block_size(length));
    return message_init(memory, source, kind, content, length);
}

}  // namespace

// message_node.owner lets Link_<GO>::of map a messaging-list node back to this game object. The
// object joins the world's gos list at once and is queued for the world's next game-object pass.
GO::GO(World* owner) : world(owner) {
    message_node.owner = this;
    world->gos.append(this);
    // The first pass looks at its class (a script's subclass may update).
    world->wake(this);
}

// Only a nonzero flag wakes the object. The world's pass visits only queued game objects, so
// without the wake the mark could go unseen until something else queued it.
void GO::set_delete_me(int flag) {
    delete_me_ = flag;
    if (flag) world->wake(this);
}

// Each component loop deletes the head until the list is empty. It can end only because deleting a
// component unlinks it from this list.
GO::~GO() {
    // The world's stage property must not outlive its game object.
    if (world->stage == this) world->stage = nullptr;
    while (components.head) delete Link_<Component>::of(components.head);
    while (new_components.head) delete Link_<Component>::of(new_components.head);
    // Destroying the body ends its contacts, and sensors of other game
    // objects post "END" with this game object's handle as the source; the
    // handle is let go only afterwards, so forgetting the sender below
    // reaches those messages too and none keeps a handle that is freed.
    if (body_) world->physics.DestroyBody(body_);
    // After this step and the forget call, neither the gos list nor the world's visit queue points
    // at this game object.
    world->gos.remove(this);
    // waiting_ means the world has queued this game object for a visit; forget drops it from that
    // queue before the memory goes.
    if (waiting_) world->forget(this);
    // handle_ exists only if handle() was called. After scrubbing, go is nulled so scripts still
    // holding the handle get the "already freed" error from LuaValue<GO*>::check. The game
    // object's own reference is then dropped.
    if (handle_) {
        forget_sender(world, handle_.get());
        handle_->go = nullptr;
        handle_ = nullptr;
    }
    // A non-empty inbox means message_node is linked in the world's messaging list, since
    // send_message links it on the first message. It is unlinked so a delivery walk never reaches
    // this freed object.
    if (!inbox.is_empty()) world->messaging.remove_node(&message_node.node);
}

// Made on first call, then returned as is. The body starts static at the kept position and angle,
// with fixed rotation on, active and gravity scale 1. These are the values the getters report
// while there is no body, so they read the same before and after it is made.
b2Body* GO::physics_body() {
    if (body_) return body_;
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position = parked_pos_;
    def.angle = parked_angle_;
    def.fixedRotation = true;
    def.allowSleep = true;
    def.awake = true;
    def.enabled = true;
    def.gravityScale = 1.0f;
    // The body carries a pointer back to this game object, so code holding only the body can reach
    // it.
    b2compat::set_user_data(&def, this);
    body_ = world->physics.CreateBody(&def);
    return body_;
}

// Scripts get the handle, never the game object itself. After deletion they therefore reach only a
// handle whose go is null.
Object* GO::script_handle() { return handle(); }

GOHandle* GO::handle() {
    // Made once; every later call returns the same handle, so all script values for this game
    // object share one handle object.
    if (!handle_) handle_ = Ref<GOHandle>::adopt(new GOHandle(this));  // this game object's reference
    return handle_.get();
}

namespace {
// Marks a game object's update as running for the scope's lifetime, also
// when a script error unwinds through it.
struct UpdateScope {
    // A reference to GO::updating_: the destructor clears the flag on every exit from update,
    // including a thrown script error.
    bool& running;
    explicit UpdateScope(bool& flag) : running(flag) { running = true; }
    ~UpdateScope() { running = false; }
};
}  // namespace

// dt is unused. The walk starts at the head of new_components, newest first: if A then B were
// added, B's init runs before A's.
void GO::update(float) {
    // A component's init may call back into scripts, which could call this
    // update again: the lists below would be walked and relinked twice.
    if (updating_) script_error("a game object's update cannot run again while it runs");
    UpdateScope scope(updating_);
    DLLNode_* n = new_components.head;
    while (n) {
        // next is saved first, because remove_node and insert_by_priority relink n into
        // components, where its next would point into the wrong list.
        DLLNode_* next = n->next;
        Component* c = Link_<Component>::of(n);
        // init runs while c is still in new_components with initialized_ false. If it throws, c
        // stays there, and the scope still clears updating_.
        c->init();
        new_components.remove_node(n);
        insert_by_priority(components, &c->go_node, c->priority);
        world->components.add(c);
        // Set last, once c is in components: find_component reads this flag to decide which list
        // c's next link belongs to.
        c->initialized_ = true;
        n = next;
    }
}

// Without a body, the kept position stands in and velocity is zero, as for a new static body.
void GO::pos(Vector_* out) const { *out = to_pixels(body_ ? body_->GetPosition() : parked_pos_); }
void GO::vel(Vector_* out) const { *out = to_pixels(body_ ? body_->GetLinearVelocity() : b2Vec2(0.0f, 0.0f)); }

// By-value wrappers used by the script properties pos and vel.
Vector_ GO::get_pos_value() const {
    Vector_ v;
    pos(&v);
    return v;
}

Vector_ GO::get_vel_value() const {
    Vector_ v;
    vel(&v);
    return v;
}

// Every number that reaches the body is checked here: a NaN or an infinity
// would spread through every body it touches, and each step would then
// crawl. The message names the property or method as scripts write it.
namespace {
// Returns v unchanged, so a call can wrap the value where it is used. The check comes before any
// use of the number.
float finite(float v, const char* what) {
    if (!std::isfinite(v)) script_error("%s needs a finite number, got %g", what, static_cast<double>(v));
    return v;
}
// Both coordinates are checked, and the error shows the whole vector.
const Vector_* finite(const Vector_* v, const char* what) {
    if (!std::isfinite(v->x) || !std::isfinite(v->y))
        script_error("%s needs finite numbers, got {%g, %g}", what, static_cast<double>(v->x),
                     static_cast<double>(v->y));
    return v;
}
}  // namespace

void GO::set_pos(const Vector_* p) {
    // Finiteness is checked in pixels, then the value is converted. Example: {6400, 0} pixels
    // becomes {100, 0} metres before coordinate_acceptable tests each coordinate.
    b2Vec2 m = to_metres(finite(p, "pos"));
    if (!b2compat::coordinate_acceptable(m.x) || !b2compat::coordinate_acceptable(m.y))
        script_error("pos must be within %g pixels of the origin, got {%g, %g}",
                     static_cast<double>(b2compat::max_extent * PIXELS_PER_METRE), static_cast<double>(p->x),
                     static_cast<double>(p->y));
    // Without a body, the position is kept in metres, the unit the body will later be created
    // with.
    if (body_)
        body_->SetTransform(m, body_->GetAngle());
    else
        parked_pos_ = m;
}

// Without a body the game object is a static body as made: velocities and
// the apply_ operations are ignored (as a static body ignores them), and
// values equal to the new body's need no body.
void GO::set_vel(const Vector_* v) {
    // The value is checked even when it is then discarded, so a bad number fails whether or not a
    // body exists.
    b2Vec2 m = to_metres(finite(v, "vel"));
    if (body_) body_->SetLinearVelocity(m);
}
float GO::angle() const { return body_ ? body_->GetAngle() : parked_angle_; }
// Radians pass unconverted.
void GO::set_angle(float a) {
    finite(a, "angle");
    if (body_)
        body_->SetTransform(body_->GetPosition(), a);
    else
        parked_angle_ = a;
}
float GO::angle_rate() const { return body_ ? body_->GetAngularVelocity() : 0.0f; }
void GO::set_angle_rate(float w) {
    finite(w, "angle_rate");
    if (body_) body_->SetAngularVelocity(w);
}
float GO::get_gravity_scale() const { return body_ ? body_->GetGravityScale() : 1.0f; }
void GO::set_gravity_scale(float s) {
    finite(s, "gravity_scale");
    // Gravity scale 1 is the new body's value, so writing 1 without a body changes nothing and
    // makes no body. Any other value, such as 0, makes the body.
    if (body_ || s != 1.0f) physics_body()->SetGravityScale(s);
}
int GO::get_body_type() const { return body_ ? static_cast<int>(body_->GetType()) : 0; }
void GO::set_body_type(int type) {
    // Type 0 (static) matches the body as made, so it needs no body. Without a body, an invalid
    // type is dropped here; with a body, the value goes to b2compat::set_type as given.
    if (body_ || (b2compat::valid_body_type(type) && type != 0)) b2compat::set_type(physics_body(), type);
}
// No body counts as active, which matches the body as made.
int GO::get_active() const { return !body_ || b2compat::active(body_) ? 1 : 0; }
void GO::set_active(int flag) {
    // Only 0 differs from the default active state, so only 0 creates a body.
    if (body_ || flag == 0) b2compat::set_active(physics_body(), flag != 0);
}
// Fixed rotation is on while there is no body; only turning it off makes one.
int GO::fixed_rotation() const { return !body_ || body_->IsFixedRotation() ? 1 : 0; }
void GO::set_fixed_rotation(int flag) {
    if (body_ || flag == 0) b2compat::set_fixed_rotation(physics_body(), flag != 0);
}
// Without a body, mass and inertia read 0, as a static body's do.
float GO::mass() const { return body_ ? body_->GetMass() : 0.0f; }
float GO::inertia() const { return body_ ? body_->GetInertia() : 0.0f; }

void GO::apply_impulse(Vector_ impulse) {
    b2Vec2 m = to_metres(finite(&impulse, "apply_impulse"));
    // Impulse and force are converted to metres; torque and angular impulse pass unchanged.
    // Without a body all four are ignored, as a static body would ignore them.
    if (body_) b2compat::apply_linear_impulse(body_, m);
}
void GO::apply_angular_impulse(float impulse) {
    finite(impulse, "apply_angular_impulse");
    if (body_) b2compat::apply_angular_impulse(body_, impulse);
}
void GO::apply_torque(float torque) {
    finite(torque, "apply_torque");
    if (body_) b2compat::apply_torque(body_, torque);
}
void GO::apply_force(Vector_ force) {
    b2Vec2 m = to_metres(finite(&force, "apply_force"));
    if (body_) b2compat::apply_force(body_, m);
}

// Where the search resumes depends on which list previous is in, and initialized_ tells them
// apart.
Component* GO::find_component(TypeInfo* type, Component* previous) {
    DLLNode_* n;
    bool in_new = false;
    if (!previous) {
        n = components.head;
    } else if (previous->initialized_) {
        // previous is in components: the search continues after it, then falls through to
        // new_components.
        n = previous->go_node.node.next;
    } else {
        // previous is still uninitialised: the search continues after it within new_components
        // only, since components come earlier in the order.
        n = previous->go_node.node.next;
        in_new = true;
    }
    if (!in_new) {
        for (; n; n = n->next) {
            Component* c = Link_<Component>::of(n);
            if (c->typeinfo()->is_instance_of(type)) return c;
        }
        // The components list is exhausted; the search goes on at the head of new_components.
        // Example: components [A, B], new [C], previous = B: the first loop ends at once, then C
        // is tested.
        n = new_components.head;
    }
    for (; n; n = n->next) {
        Component* c = Link_<Component>::of(n);
        if (c->typeinfo()->is_instance_of(type)) return c;
    }
    return nullptr;
}

// Construction is left to the type's make_instance with this game object as its argument; nothing
// here links the result into a list.
Object* GO::add_component(TypeInfo* type) { return type->make_instance(this); }

Message* GO::create_message(int kind, const char* content, unsigned length) {
    // The source is this game object's handle, so creating a message makes the handle if none
    // existed. A null L means a missing frame stops the program.
    return frame_message(nullptr, handle(), kind, content, length);
}

void GO::send_message(Message* m) {
    // A non-null holder means the message is already in some game object's inbox or messages list,
    // and its node cannot be in two lists.
    if (m->holder) {
        // Already waiting or being delivered somewhere: post a copy.
        m = frame_message(nullptr, m->source, m->kind, m->content(), m->length);
    }
    // Only the first message into an empty inbox links this game object into the messaging list,
    // so it is linked at most once.
    if (inbox.is_empty()) world->messaging.add_head_node(&message_node.node);
    m->holder = this;
    // Appending at the tail keeps arrival order, which is why has_message can list them oldest
    // first.
    inbox.add_tail_node(&m->node);
}

void GO::messages_received() {
    // Only initialised components are called; those still in new_components do not see this
    // delivery.
    for (DLLNode_* n = components.head; n; n = n->next) Link_<Component>::of(n)->messages_received();
    // Clearing holder lets a delivered message be posted again without a copy. The list is then
    // reset as a whole rather than node by node.
    for (DLLNode_* n = messages.head; n; n = n->next) reinterpret_cast<Message*>(n)->holder = nullptr;
    messages.zero();
}

int GO::script_add_component(lua_State* L, int self) {
    TypeInfo* type = nullptr;
    // self is the game object; the class is the next argument.
    LCcheck(L, &type, self + 1);
    // Any class outside the component hierarchy is refused first. Component itself passes that
    // test and is refused separately.
    if (type != &Component::Type && !type->is_instance_of(&Component::Type))
        script_error("`%s' is not a component class", type->name());
    if (type == &Component::Type)
        script_error(
            "`Component' is the base of every component: add one of its classes, such as "
            "`CScripted'");
    // A properties argument counts only when exactly one value follows the class. An explicit nil
    // does count, and then fails the table test.
    bool configure = lua_gettop(L) == self + 2;
    if (configure && !lua_istable(L, self + 2)) {
        char expected[128];
        snprintf(expected, sizeof expected, "table of %s properties", type->name());
        zs::type_error(L, self + 2, expected);
    }
    Object* obj = add_component(type);
    // Configuration is skipped when make_instance returns null.
    if (configure && obj) {
        // A bad property table leaves the game object as it was.
        try {
            LCconfigure_object(L, obj, self + 2);
        } catch (...) {
            // The half-configured component is deleted before the error continues to the script.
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
    // lua_tolstring turns a number into its string form. Any other type, nil included, leaves
    // content "" with length 0.
    if (t == LUA_TSTRING || t == LUA_TNUMBER) content = lua_tolstring(L, self + 2, &length);
    // Lua's size_t length is narrowed to uint32_t here.
    Message* m = frame_message(L, handle(), kind, content, static_cast<uint32_t>(length));
    LuaValue<Message*>::push(L, m);
    return 1;
}

// Returns one array when anything matches, otherwise no results, which a Lua caller reads as nil.
int GO::has_message(lua_State* L, int self) {
    int kind = 0;
    LCcheck(L, &kind, self + 1);
    int count = 0;
    for (DLLNode_* n = messages.head; n; n = n->next) {
        Message* m = reinterpret_cast<Message*>(n);
        if (m->kind != kind) continue;
        // The table is made on the first match only, so nothing is pushed when no message matches.
        if (count == 0) lua_newtable(L);
        LuaValue<Message*>::push(L, m);
        // The array starts at index 1; lua_rawseti pops the pushed message into the table below it
        // at -2.
        lua_rawseti(L, -2, ++count);
    }
    return count ? 1 : 0;
}

void LuaValue<GO*>::check(lua_State* L, GO** out, int index) {
    // Nil or a missing argument is refused before the object check, with its own message.
    if (lua_isnoneornil(L, index)) zs::type_error(L, index, "game object");
    Object* obj = LCcheck_object_kind(L, index, &Object::Type, "game object");
    GO* go = nullptr;
    // A handle is tested first; a GO userdata is taken directly.
    if (obj->typeinfo()->is_instance_of(&GOHandle::Type)) {
        go = static_cast<GOHandle*>(obj)->go;
    } else if (obj->typeinfo()->is_instance_of(&GO::Type)) {
        go = static_cast<GO*>(obj);
    } else {
        char message[128];
        snprintf(message, sizeof message, "game object expected, got %s", obj->typeinfo()->name());
        zs::arg_error(L, index, message);
    }
    // A handle whose game object's destructor nulled go lands here.
    if (!go) zs::arg_error(L, index, "is a GO that is already freed");
    *out = go;
}

// Pushing a game object pushes its handle, creating the handle if needed.
void LuaValue<GO*>::push(lua_State* L, GO* value) {
    if (value)
        LCpush_lut(L, value->handle());
    else
        lua_pushnil(L);
}

void LuaValue<BodyType>::check(lua_State* L, BodyType* out, int index) {
    int type = 0;
    LCcheck(L, &type, index);
    // The range is checked before storing, so the property never passes an invalid type to
    // set_body_type.
    if (!b2compat::valid_body_type(type))
        zs::arg_error(L, index, "body type must be 0 (static), 1 (kinematic) or 2 (dynamic)");
    out->value = type;
}

void LuaValue<OwnWorld>::check(lua_State* L, OwnWorld* out, int index) {
    // Nothing is written to out. The check compares against out->world, so out must already hold
    // the game object's world.
    World* w = LCcheck_object_of<World>(L, index);
    if (w != out->world) zs::arg_error(L, index, "a game object cannot move to another world");
}

// Reading the property pushes the world object itself.
void LuaValue<OwnWorld>::push(lua_State* L, OwnWorld value) { LCpush_lut(L, value.world); }

ZCLASS(GOHandle, Object,
       "What scripts hold for a game object, wherever one is handed to them "
       "(`world:create_go()`, `stage`, a message's source): every GO property and method works "
       "through it, and `tostring` shows GOHandle. Once its game object is deleted, using it "
       "raises \"object is no longer valid\".")
ZCLASS_END

ZCLASS(GO, Object,
       "A game object: one physics body carrying a list of components. Made by "
       "`world:create_go()` (or `spawn` from a world); scripts hold it through its GOHandle. "
       "Lengths are pixels, 64 to a metre; angles are radians, counter-clockwise.")
    ZGETSET(pos, get_pos_value, set_pos_value,
            "Position of the body's origin in pixels; writing moves the body there at once, "
            "keeping its angle and velocity. {0, 0} at first.")
    ZGETSET(vel, get_vel_value, set_vel_value, "Velocity in pixels per second; static bodies ignore writes.")
    ZGETSET(angle, angle, set_angle,
            "Rotation in radians, counter-clockwise; writing turns the body about its origin at "
            "once.")
    ZGETSET(angle_rate, angle_rate, set_angle_rate,
            "Angular velocity in radians per second, counter-clockwise; static bodies ignore "
            "writes.")
    ZGETSET(gravity_scale, get_gravity_scale, set_gravity_scale,
            "Multiplies the world's gravity for this body: 1 at first, 0 floats, negative rises.")
    ZGETSET(body_type, script_body_type, set_script_body_type,
            "0 static (the default: never moves), 1 kinematic (moves by its velocity, pushes but "
            "is not pushed), 2 dynamic (moved by gravity, forces and collisions). Any other "
            "value is a script error.")
    ZGETSET(active, get_active, set_active,
            "1 (the default) while the body takes part in the simulation; 0 takes it out: it "
            "neither moves nor collides nor reports contacts.")
    ZGETSET(fixed_rotation, fixed_rotation, set_fixed_rotation,
            "1 (the default) keeps collisions, torques and angular impulses from turning the "
            "body; 0 lets it rotate. Writing keeps the angular velocity.")
    ZGETSET(delete_me, get_delete_me, set_delete_me,
            "Set to 1 to have the world delete the game object, its components and its body at "
            "its next update step; writing 0 before then cancels it.")
    ZGETSET(world, script_world, set_script_world,
            "The world it belongs to. Writing accepts only that same world and changes nothing: "
            "a game object cannot move between worlds.")
    ZMETHOD(update,
            "(dt) Initialises the components added since its last update (their `init` runs), "
            "newest first; the world calls it when there are some, with the step's seconds. An "
            "override replaces it: the world then calls it every update step, and components "
            "added to that game object are never initialised. Errors when called from inside "
            "itself.")
    ZMETHOD(apply_impulse,
            "(impulse) Changes the body's velocity at once by `impulse` divided by its mass, in "
            "pixels per second, applied at its centre of mass; wakes it. Only dynamic bodies "
            "respond.")
    ZMETHOD(apply_angular_impulse,
            "(impulse) Changes the angular velocity at once by `impulse` divided by the "
            "rotational inertia (radians per second); nothing happens while `fixed_rotation` is "
            "on (the default) or for bodies that are not dynamic.")
    ZMETHOD(apply_torque,
            "(torque) Turns the body during the next physics step only (newton-metres); apply it "
            "every update for a steady turn. Nothing happens while `fixed_rotation` is on (the "
            "default) or for bodies that are not dynamic.")
    ZMETHOD(apply_force,
            "(force) Pushes the body at its centre of mass during the next physics step only: "
            "its velocity changes by `force` divided by its mass pixels per second, each second; "
            "apply it every update for a steady push. Wakes it; only dynamic bodies respond.")
    ZMETHOD(mass,
            "The body's mass in kilograms, from its fixtures' densities (per square metre, "
            "64 by 64 pixels); 0 for static and kinematic bodies, 1 for a dynamic body "
            "whose fixtures give none.")
    ZMETHOD(inertia, "The body's rotational inertia about its origin, in kilogram square metres.")
    ZMETHOD(find_component,
            "(class, previous: Component?) -> Component? The first component of that class (or "
            "derived from it) after `previous`, or from the start when `previous` is nil: "
            "initialised components in update order first, then those added since the last "
            "update. Nil when none is left; pass the previous result to walk them all.")
    ZMETHOD(send_message,
            "(message) Posts a message (from `create_message`) to this game object. Its "
            "initialised components get it at the end of the world's update step (one posted "
            "while the world draws waits for the next step). A message already posted is copied. "
            "Errors for a message table from an earlier frame.")
    ZMETHOD_NAMED("add_component", script_add_component, Raw,
                  "(class: classname, properties?: table) -> Component Adds a new component of "
                  "that class, initialised at the game object's next update, after setting each "
                  "property the table names; a bad property deletes it again and raises the "
                  "error. Errors for classes that are not components and for an explicit nil "
                  "second argument, and for \"Component\" itself.")
    ZMETHOD_NAMED("create_message", script_create_message, Raw,
                  "(kind: integer, content?: string) -> message A new message from this game "
                  "object, for `send_message`; `content` may be a string or a number (anything "
                  "else gives \"\"). See Message kinds. Valid only in the frame it was made in.")
    ZRAW(has_message,
         "(kind: integer) -> table? An array of the messages of that kind being delivered to "
         "this game object now, oldest first, or nil when there are none. Messages are there "
         "only while they are delivered: in a component's `messages_received` or a CScripted "
         "`message_thread`.")
ZCLASS_END
