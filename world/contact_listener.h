// The physics callbacks of one world. One per world, created and deleted
// by the world.
//
// Contacts: `sensors` maps every fixture a CSensor built to that sensor.
// When a contact begins or ends, each of its two fixtures (A, then B) that
// is in the map has its sensor post "BEGIN" or "END" to its game object,
// with the other body's game object as the source. Posting needs an open
// render frame (messages live in frame memory); outside one, nothing is
// posted. Callbacks only allocate messages and link lists: they never
// create or destroy bodies.
//
// Destruction: when the library destroys a joint or fixture implicitly
// (with its body), the engine object that points at it is told, so no
// RevJoint or CSensor keeps a freed pointer.
#pragma once

#include <box2d/box2d.h>

#include <map>

class CSensor;

class GlobalContactListener : public b2ContactListener, public b2DestructionListener {
public:
    std::map<b2Fixture*, CSensor*> sensors;

    void BeginContact(b2Contact* contact) override;
    void EndContact(b2Contact* contact) override;

    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture* fixture) override;
};
