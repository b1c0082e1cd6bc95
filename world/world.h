// World: one simulated scene. It owns a physics world (gravity (0, -50)
// m/s^2, i.e. (0, -3200) px/s^2), its game objects and their components,
// a scaled clock and the cameras that look at it.
//
// Time: the game hands a world whole milliseconds once per frame; the world
// cuts them into update steps of at most `max_step` (5) ms and never carries
// time over between frames (16 ms run as 5, 5, 5, 1). One update step:
//   1. dt = the clock's scaled seconds for the step,
//   2. physics step (6 velocity and 2 position iterations),
//   3. game objects, newest first (those made during the pass wait for
//      the next step): delete those marked, update the others
//      (which initialises their new components),
//   4. initialised components in ascending priority: delete those marked,
//      update the others,
//   5. deliver messages until none are left.
// After its steps the world runs its render pass, unless render_disabled:
// step pre_render, let every component render into every camera (newest
// camera first) and have the camera enqueue its lists, step post_render.
//
// Deletion of game objects and components happens only at steps 3 and 4;
// the world itself is deleted by the game when it finds `delete_me` set.
// The game owns its worlds: script collection never destroys one.
#pragma once

#include <box2d/box2d.h>

#include "core/random.h"
#include "core/vector.h"
#include "core/zinder.h"
#include "script/ooc.h"
#include "world/component.h"
#include "world/gameobject.h"
#include "world/links.h"
#include "world/step_thread.h"
#include "world/slot_array.h"

class Game;
class GO;
class GlobalContactListener;
class CSensor;
class RevJoint;
class b2Fixture;

class World : public Object {
    ZREFLECTED
    Random_ random;  // seeded with 1234
    Clock* clock;
    b2World physics;
    LuaThread pre_render;   // stepped before the render pass
    LuaThread post_render;  // stepped after it
    Link_<World> node;      // in the game's worlds
    GO* stage;              // first game object; carries the default camera
    Game* game;
    GlobalContactListener* contact_listener;
    float dt = 0;          // scaled seconds of the last update step
    long accumulator = 0;  // milliseconds received, not yet stepped
    long max_step = 5;     // longest update step, ms
    int delete_me = 0;
    int render_disabled = 0;
    SlotArray<GO, &GO::world_slot> gos;  // every game object, oldest first
    SimpleDLL messaging;                 // game objects with undelivered messages
    ComponentTable components;           // initialised components, in update order
    SimpleDLL cameras;                   // newest first
    SimpleDLL joints;                    // RevJoints made by create_joint, oldest first

private:
    // Game objects queued for the game-object pass, and during that pass
    // those queued for the next one. The pass itself works on `visit_`, a
    // heap of slots in `gos`, so that it goes newest first however the
    // queue fills while it runs.
    std::vector<GO*> waiting_;
    std::vector<GO*> next_pass_;
    std::vector<int> visit_;

public:
    // A world of `game` (appended to its worlds when given), with a stage
    // game object carrying a camera whose viewport is the renderer's size.
    using Owner = Game;

    explicit World(Game* game);
    ~World() override;

    virtual void update(long ms);
    virtual void update_step(long ms);

    GO* create_go();
    // Queues `go` for the next game-object pass (it has new components, a
    // deletion mark or its own update); once queued, further calls do
    // nothing. `forget` takes a deleted game object off the queue.
    void wake(GO* go);
    void forget(GO* go);
    float get_time_scale() const;
    void set_time_scale(float scale);
    Vector_ get_gravity() const;
    void set_gravity(Vector_ g);
    float random_gaussian();

    // Physics (world/joint.cpp, world/raycast.cpp, world/sensor.cpp).
    // A revolute joint between the two bodies, anchors in pixels in each
    // body's frame, limits enabled at 0 and 0.
    RevJoint* create_joint(GO* a, Vector_ anchor_a, GO* b, Vector_ anchor_b);
    // Raw script method raycast(from, to, mode): mode 0 or false gives the
    // closest hit or nil; mode 1 every fixture along the ray; any other mode
    // the hits Box2D reports while clipping the ray to each, the closest
    // last. A hit is {handle, point, normal * 64, fraction}.
    int raycast(lua_State* L, int self);
    // The contact listener's sensors map.
    void register_fixture(b2Fixture* fixture, CSensor* sensor);
    void unregister_fixture(b2Fixture* fixture);

    // The game-object pass of an update step.
    void update_gos();
    // The last phase of an update step.
    void deliver_messages();
    // The render pass (after the steps of World::update).
    void render_pass();
};
