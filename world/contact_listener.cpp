// Contact reports become sensor messages; implicit destructions are passed
// on to the engine objects that refer to the destroyed parts.
#include "world/contact_listener.h"

#include "core/renderer.h"
#include "core/zinder.h"
#include "world/gameobject.h"
#include "world/joint.h"
#include "world/physics_compat.h"
#include "world/sensor.h"

namespace {

// Messages live in frame memory: without an open frame (a world torn down
// between frames) there is nobody to tell anyway.
bool frame_open() {
    Renderer* r = ZINDER ? ZINDER->renderer : nullptr;
    return r && r->current_arena;
}

GO* go_of(b2Fixture* f) { return static_cast<GO*>(b2compat::user_data(f->GetBody())); }

template <void (CSensor::*Report)(GO*)>
void report(std::map<b2Fixture*, CSensor*>& sensors, b2Contact* contact) {
    if (sensors.empty() || !frame_open()) return;
    b2Fixture* a = contact->GetFixtureA();
    b2Fixture* b = contact->GetFixtureB();
    auto ia = sensors.find(a);
    if (ia != sensors.end()) (ia->second->*Report)(go_of(b));
    auto ib = sensors.find(b);
    if (ib != sensors.end()) (ib->second->*Report)(go_of(a));
}

}  // namespace

void GlobalContactListener::BeginContact(b2Contact* contact) {
    report<&CSensor::beginContact>(sensors, contact);
}

void GlobalContactListener::EndContact(b2Contact* contact) { report<&CSensor::endContact>(sensors, contact); }

void GlobalContactListener::SayGoodbye(b2Joint* joint) {
    if (RevJoint* j = b2compat::joint_owner<RevJoint>(joint)) j->joint_gone();
}

void GlobalContactListener::SayGoodbye(b2Fixture* fixture) {
    auto it = sensors.find(fixture);
    if (it == sensors.end()) return;
    it->second->fixture_gone();
    sensors.erase(it);
}
