// Component: a unit of behaviour or drawing attached to one game object and
// driven by its world in a fixed order every update step.
//
// Life of a component: its constructor links it at the head of its game
// object's `new_components`; the game object's next update calls `init()`
// and moves it into the game object's `components` and the world's
// `components`, both kept in ascending priority (a component goes after
// every component of equal priority). From then on it receives `update`,
// `messages_received` and `render`. Setting `delete_me` has the world
// delete it at the next update step; deleting its game object deletes it.
//
// The game object owns its components: script collection never destroys
// one (the class is uncollected), and a script that keeps a component's
// userdata after the component was deleted holds a stale pointer.
#pragma once

#include "script/ooc.h"
#include "world/links.h"

class GO;
class Camera;

// Cameras cross as object userdata (defined beside Camera).
template <>
struct LuaValue<Camera*> {
    static void check(lua_State* L, Camera** out, int index);
    static void push(lua_State* L, Camera* value);
};

// Update order: lower values go first. The engine's classes use these three.
enum ComponentPriority : int {
    PRIORITY_EARLY = 0,   // physics-facing components (sensors)
    PRIORITY_NORMAL = 1,  // behaviour (scripted components)
    PRIORITY_LATE = 2,    // cameras
};

class Component : public Object {
    ZREFLECTED
    Link_<Component> go_node;     // in the game object's new_components or components
    Link_<Component> world_node;  // in the world's components, once initialised
    GO* go;
    ComponentPriority priority;
    int delete_me = 0;

    using Owner = GO;

    Component(GO* go, ComponentPriority priority);
    // Only component classes can be built: this stops the program with
    // "default component constructor not valid".
    explicit Component(GO* go);
    ~Component() override;

    // Slots 6 to 9; each does nothing here and each may be overridden by scripts.
    virtual void init() {}
    virtual void update(float) {}
    virtual void messages_received() {}
    virtual void render(Camera*) {}

    bool initialized() const { return initialized_; }

private:
    friend class GO;
    bool initialized_ = false;
};


ZOVERRIDES(Component, Object)
    ZOVERRIDE0(6, init)
    ZOVERRIDE1(7, update, float)
    ZOVERRIDE0(8, messages_received)
    ZOVERRIDE1(9, render, Camera*)
ZOVERRIDES_END
