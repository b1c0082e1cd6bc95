// The physics contact callbacks of one world. Contacts between fixtures
// that sensor components own become messages to those components' game
// objects; until fixtures exist this listener reports nothing. One per
// world, created and deleted by the world.
#pragma once

#include <box2d/box2d.h>

class GlobalContactListener : public b2ContactListener {
public:
    void BeginContact(b2Contact*) override {}
    void EndContact(b2Contact*) override {}
};
