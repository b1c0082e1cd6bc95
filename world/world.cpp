// World: creation and destruction, time stepping, the update passes, message
// delivery, the render pass and the script surface.
#include "world/world.h"

#include <cmath>

#include <algorithm>
#include <typeinfo>

#include "core/renderer.h"
#include "world/camera.h"
#include "world/component.h"
#include "world/contact_listener.h"
#include "world/game.h"
#include "world/gameobject.h"
#include "world/joint.h"

World::World(Game* owner)
    : clock(nullptr),
      physics(b2Vec2(0.0f, -50.0f)),
      stage(nullptr),
      game(owner),
      contact_listener(new GlobalContactListener()) {
    node.owner = this;
    physics.SetContactListener(contact_listener);
    physics.SetDestructionListener(contact_listener);
    if (game) game->worlds.add_tail_node(&node.node);
    clock = ZINDER->clock_make();
    stage = new GO(this);
    Camera* camera = static_cast<Camera*>(Camera::Type.make_instance(stage));
    Renderer* r = ZINDER->renderer;
    camera->viewport =
        Rect_{0.0f, 0.0f, static_cast<float>(r ? r->width : 1280), static_cast<float>(r ? r->height : 720)};
    random_init(&random, 1234);
}

World::~World() {
    // Contacts ended by the teardown concern nobody left to read them.
    physics.SetContactListener(nullptr);
    waiting_.clear();
    next_pass_.clear();
    for (size_t i = gos.size(); i-- > 0;) {
        if (GO* go = gos.at(i)) {
            go->waiting_ = false;
            delete go;
        }
    }
    // Their bodies are gone, and with them every physics joint.
    while (joints.head) delete Link_<RevJoint>::of(joints.head);
    free_thread(&pre_render);
    free_thread(&post_render);
    ZINDER->clock_free(clock);
    physics.SetDestructionListener(nullptr);
    delete contact_listener;
    if (game) game->worlds.remove_node(&node.node);
}

void World::update(long ms) {
    accumulator += ms;
    // The game's bound on steps a frame: time past it is dropped, so an
    // overloaded game slows down rather than taking more steps each frame.
    const int limit = game ? game->max_frame_steps : 0;
    for (int steps = 0; accumulator > 0; ++steps) {
        if (limit > 0 && steps == limit) {
            accumulator = 0;
            break;
        }
        long step = accumulator < max_step ? accumulator : max_step;
        accumulator -= step;
        update_step(step);
    }
    if (render_disabled) return;
    render_pass();
}

void World::update_step(long ms) {
    dt = clock->update(static_cast<float>(ms) / 1000.0f);
    physics.Step(dt, 6, 2);

    update_gos();
    components.compact();
    components.for_each_update([this](Component* c) {
        if (c->delete_me)
            delete c;
        else
            c->update(dt);
    });
    deliver_messages();
}

void World::wake(GO* go) {
    if (go->waiting_) return;
    go->waiting_ = true;
    waiting_.push_back(go);
}

void World::forget(GO* go) {
    for (std::vector<GO*>* queue : {&waiting_, &next_pass_}) {
        auto it = std::find(queue->begin(), queue->end(), go);
        if (it != queue->end()) queue->erase(it);
    }
    go->waiting_ = false;
}

void World::update_gos() {
    // Visits the queued game objects newest first (highest slot first), as
    // if walking every game object from the newest down and skipping those
    // with nothing to do. A visit may queue others: one below the visit's
    // slot is visited in this pass, one at or above it (itself included)
    // and one made during the pass wait for the next. Slots stay valid
    // during the pass; a deleted game object leaves a null slot.
    gos.compact();
    visit_.clear();
    const auto newest_first = std::less<int>();
    int cursor = static_cast<int>(gos.size());
    for (;;) {
        for (GO* go : waiting_) {
            visit_.push_back(go->world_slot);
            std::push_heap(visit_.begin(), visit_.end(), newest_first);
        }
        waiting_.clear();
        if (visit_.empty()) break;
        std::pop_heap(visit_.begin(), visit_.end(), newest_first);
        const int slot = visit_.back();
        visit_.pop_back();
        GO* go = gos.at(static_cast<size_t>(slot));
        if (!go) continue;
        if (slot >= cursor) {
            next_pass_.push_back(go);
            continue;
        }
        cursor = slot;
        go->waiting_ = false;
        if (go->delete_me_) {
            delete go;
            continue;
        }
        if (!go->typed_) {
            go->typed_ = true;
            go->own_update_ = typeid(*go) != typeid(GO);
        }
        go->update(dt);
        if (go->own_update_) wake(go);
    }
    waiting_.swap(next_pass_);
}

void World::deliver_messages() {
    // A handler may post again, even to the game object being served; that
    // puts its receiver back in the list for the next round.
    while (messaging.head) {
        for (DLLNode_* n = messaging.head; n;) {
            DLLNode_* next = n->next;
            GO* g = Link_<GO>::of(n);
            g->messages = g->inbox;
            g->inbox.zero();
            messaging.remove_node(n);
            g->messages_received();
            n = next;
        }
    }
}

void World::render_pass() {
    // Cameras take things to draw from here until each has handed its
    // lists over; anything added later would outlive the frame's memory.
    for (DLLNode_* cn = cameras.head; cn; cn = cn->next) Link_<Camera>::of(cn)->accepting = true;
    step_thread(&pre_render, nullptr, nullptr);
    for (DLLNode_* cn = cameras.head; cn; cn = cn->next) {
        Camera* camera = Link_<Camera>::of(cn);
        // A camera made by the world's pre_render missed the start of the
        // pass; it draws from the next one.
        if (!camera->accepting) continue;
        components.for_each([camera](Component* c) { c->render(camera); });
        camera->enqueue();
        camera->accepting = false;
    }
    step_thread(&post_render, nullptr, nullptr);
}

GO* World::create_go() { return new GO(this); }

float World::get_time_scale() const { return clock->time_scale; }
namespace {
constexpr float kLargestTimeScale = 1000.0f;
}  // namespace

void World::set_time_scale(float scale) {
    // A step simulates 5 ms times the scale: past this the physics library
    // takes steps of seconds, and infinity or NaN would poison every body.
    if (!(scale >= 0.0f && scale <= kLargestTimeScale))
        script_error("time_scale must be from 0 to %g, got %g", static_cast<double>(kLargestTimeScale),
                     static_cast<double>(scale));
    clock->time_scale = scale;
}

Vector_ World::get_gravity() const {
    b2Vec2 g = physics.GetGravity();
    return Vector_{g.x * PIXELS_PER_METRE, g.y * PIXELS_PER_METRE};
}

void World::set_gravity(Vector_ g) {
    if (!std::isfinite(g.x) || !std::isfinite(g.y))
        script_error("gravity needs finite numbers, got {%g, %g}", static_cast<double>(g.x),
                     static_cast<double>(g.y));
    physics.SetGravity(b2Vec2(g.x * METRES_PER_PIXEL, g.y * METRES_PER_PIXEL));
}

float World::random_gaussian() { return random_next_gaussian(&random); }

ZCLASS(World, Object,
       "A simulated scene: a physics world, its game objects with their components, and the "
       "cameras that draw it, on a clock of its own. Every frame the game runs it in update "
       "steps of at most 5 ms, then draws it. The global `world` is the first; more come from "
       "`game:create_world()`.")
    ZMADE_BY("`game:create_world()` (the first is the global `world`)")
    ZUNCOLLECTED
    ZPROPERTY(dt,
              "Scaled seconds of the current or last update step (at most 0.005 times "
              "`time_scale`); each step sets it again.")
    ZGETSET(time_scale, get_time_scale, set_time_scale,
            "Multiplies the time every update step simulates, physics included; 1 at first, 0 "
            "stops the world while it is still drawn. From 0 to 1000: other values (negative, "
            "NaN, infinite) are errors.")
    ZGETSET(gravity, get_gravity, set_gravity,
            "Gravity in pixels per second squared; {0, -3200} at first (50 metres per second "
            "squared, at 64 pixels a metre).")
    ZPROPERTY(pre_render,
              "A coroutine resumed once per frame when the world starts drawing, "
              "before its components draw into the cameras: deferred calls made here "
              "run before any camera draws. Its first frame passes (nil, nil) and "
              "runs it to its second yield; it is dropped (reads nil) once it "
              "finishes.")
    ZPROPERTY(post_render,
              "A coroutine resumed once per frame after every camera of the world "
              "has handed its drawing over, like `pre_render`.")
    ZPROPERTY(delete_me,
              "Set to 1 to have the game delete the world, with everything in it, at "
              "its next frame update instead of updating it; 0 at first.")
    ZPROPERTY(stage,
              "The world's first game object, which carries its default camera; nil once "
              "it was deleted. Writing changes only what this property reads.")
    ZPROPERTY(render_disabled,
              "Set to 1 to skip drawing the world (no `pre_render`, component "
              "`render` or camera output); it is still updated. 0 at first.")
    ZMETHOD(create_go,
            "A new game object in this world: a static body at {0, 0}, angle 0, with "
            "no components.")
    ZMETHOD(random_gaussian,
            "A random number from the normal distribution (mean 0, standard "
            "deviation 1), from the world's own generator, seeded alike in "
            "every run.")
    ZMETHOD(create_joint,
            "(a, anchor_a, b, anchor_b) A hinge between two game objects of this world, pinned "
            "at `anchor_a` in a's frame and `anchor_b` in b's (pixels). Its limits are on at 0 "
            "and 0, holding b at a's angle until `limit` widens them (bodies turn only with "
            "`fixed_rotation` off); no motor, and the two bodies no longer collide with each "
            "other. Errors for a game object of another world or the same one twice.")
    ZRAW(raycast,
         "(from: vector, to: vector, mode?: integer) -> table? Casts a ray through the world's "
         "fixtures. A hit is a table {GO, point, normal, fraction}: the point in pixels, the "
         "normal a unit vector times 64 (so 64 long), the fraction of the way along the ray. "
         "Mode 0 (default, or false): the closest hit, or nil (a hit exactly at `from` counts as "
         "none); 1 (or true): an array of every hit along the ray, in no particular order; any "
         "other number: an array of hits each closer than the one before, the closest last.")
ZCLASS_END
