// Key and pointer bindings: a script function the input layer calls
// through the game (world/game.h). An activation, possibly on the thread
// that pumps events, copies its values into a record of the game's command
// queue; the next update calls the function on the game thread. Defined
// with the game's command queue in world/game.cpp.
#pragma once

#include "platform/input.h"
#include "world/links.h"

class Game;

// A function bound to a key. The script function is held by a registry
// reference of its own, which is released through the command queue when
// the binding is destroyed, after every activation queued before that.
class LuaKeyBinding : public Binding {
public:
    Game* game;
    Link_<LuaKeyBinding> node;  // in the game's key_bindings
    KeyNumber key;
    int function_ref;

    LuaKeyBinding(Game* game, KeyNumber key, int function_ref);
    ~LuaKeyBinding() override;
    void activate(float value) override;
};

// A function bound to a pointer source; called with x, y, dx, dy.
class LuaSIBinding : public SpatialInputBinding {
public:
    Game* game;
    Link_<LuaSIBinding> node;  // in the game's si_bindings
    SpatialInputNumber number;
    int function_ref;

    LuaSIBinding(Game* game, SpatialInputNumber number, int function_ref);
    ~LuaSIBinding() override;
    void activate(SpatialInput* sample) override;
};
