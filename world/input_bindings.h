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

// The game's receiver of typed text: each piece is copied into a queued
// record (SDL hands at most 32 bytes at a time) and the next update passes
// it to the function set by game:set_textbinding, if any. Installed for the
// game's life.
class GameTextBinding : public TextBinding {
public:
    Game* game;
    explicit GameTextBinding(Game* game) : game(game) {}
    void activate(const char* utf8) override;
};

// The game's receiver of window size changes: the next update makes every
// world's stage camera follow the new size and then calls the function set
// by game:set_resizebinding, if any. Installed for the game's life.
class GameResizeBinding : public ResizeBinding {
public:
    Game* game;
    explicit GameResizeBinding(Game* game) : game(game) {}
    void activate(int width, int height) override;
};
