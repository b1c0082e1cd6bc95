// Component: a unit of behaviour or drawing attached to one game object and
// driven by its world in a fixed order every update step.
//
// Life of a component: its constructor links it at the head of its game
// object's `new_components`; the game object's next update calls `init()`
// and moves it into the game object's `components` and the world's
// `components`, both in ascending priority (a component goes after every
// component of equal priority). From then on it receives `update`,
// `messages_received` and `render`. Setting `delete_me` has the world
// delete it at the next update step; deleting its game object deletes it.
//
// A class whose update does nothing says so in its constructor
// (update_does_nothing); the world's update pass then passes over its
// components without reading them, and visits one only when its delete_me
// is set through set_delete_me (as the script property does), to delete
// it at its place in the pass. A script subclass of such a class may
// replace update at any time, so it is visited like any other.
//
// The game object owns its components: script collection never destroys
// one (the class is uncollected), and a script that keeps a component's
// userdata after the component was deleted gets a script error when it
// uses it (see core/object.h).
#pragma once

#include <typeinfo>
#include <vector>

#include "script/ooc.h"
#include "world/links.h"
#include "world/slot_array.h"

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
    Link_<Component> go_node;  // in the game object's new_components or components
    int world_slot = -1;       // index in the world's components, once initialised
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

    // A hint from the world's update pass, a few components ahead of the
    // one it updates: fetch what update() will read beyond the component
    // itself (a coroutine's state, say). Does nothing by default.
    virtual void warm() const {}

    bool initialized() const { return initialized_; }

    // The script property delete_me: also has the world's update pass
    // visit a component it would otherwise pass over.
    int get_delete_me() const { return delete_me; }
    void set_delete_me(int flag);

    // Whether the world's update pass may pass over this component: its
    // class declared that its update does nothing, and it is an instance
    // of exactly that class (not a script's subclass).
    bool update_is_idle() const { return idle_class_ && typeid(*this) == *idle_class_; }

protected:
    // For the constructor of a class whose update does nothing: `cls` is
    // typeid of that class.
    void update_does_nothing(const std::type_info& cls) { idle_class_ = &cls; }

private:
    friend class GO;
    bool initialized_ = false;
    const std::type_info* idle_class_ = nullptr;
};

// The world's initialised components in update order: ascending priority,
// then order of initialisation. One slot array per priority; see
// world/slot_array.h for why arrays and what stays valid during a pass.
class ComponentTable {
public:
    void add(Component* c);
    void remove(Component* c);
    size_t count() const;
    // Has the update pass visit `c` (initialised) even if its update is idle.
    void wake(Component* c);

    // Calls fn(c) for every component in order. fn may remove components
    // (they are not visited afterwards) and add new ones (visited in this
    // pass when they fall at or after the current position).
    template <class F>
    void for_each(F&& fn) {
        walk<false>(fn);
    }
    // The same for the update pass, passing over components whose update
    // is idle unless they were woken since.
    template <class F>
    void for_each_update(F&& fn) {
        walk<true>(fn);
    }

    // Squeezes out removed components' holes; only between passes.
    void compact();

private:
    using Slots = SlotArray<Component, &Component::world_slot>;
    struct Band {
        int priority;
        Slots slots;
    };
    std::vector<Band> bands_;  // ascending priority
    // The index of the first band of priority above `priority`.
    size_t band_after(int priority) const;

    // Slot tags: a component whose update is idle, and one of those woken
    // for the next update pass.
    static constexpr unsigned char kIdle = 1;
    static constexpr unsigned char kWoken = 2;

    template <bool UpdatePass, class F>
    void walk(F&& fn);
};

template <bool UpdatePass, class F>
void ComponentTable::walk(F&& fn) {
    // Distances, in slots, at which the objects ahead are fetched and then
    // asked to fetch what they point to: far enough for the memory to
    // arrive, near enough that it is still cached when it is visited.
    constexpr size_t fetch_ahead = 12;
    constexpr size_t warm_ahead = 6;
    for (size_t b = 0; b < bands_.size();) {
        const int priority = bands_[b].priority;
        // A visit may add a band (shifting indices) or grow this one
        // (moving its array), so both are looked up again every time.
        for (size_t i = 0;; ++i) {
            Slots& slots = bands_[b].slots;
            if (i >= slots.size()) break;
            if (UpdatePass && slots.tag(i) == kIdle) continue;
            if (i + fetch_ahead < slots.size() && !(UpdatePass && slots.tag(i + fetch_ahead) == kIdle)) {
                if (const Component* ahead = slots.at(i + fetch_ahead)) {
                    prefetch_object(ahead);
                    prefetch_object(&ahead->delete_me);
                }
            }
            if (i + warm_ahead < slots.size() && !(UpdatePass && slots.tag(i + warm_ahead) == kIdle)) {
                if (const Component* ahead = slots.at(i + warm_ahead)) ahead->warm();
            }
            Component* c = slots.at(i);
            if (!c) continue;
            const size_t bands = bands_.size();
            fn(c);
            // A visit that added a band shifted this one's index.
            if (bands_.size() != bands) b = band_after(priority - 1);
            if (UpdatePass) {
                Slots& now = bands_[b].slots;
                if (now.tag(i) == kWoken) now.set_tag(i, kIdle);
            }
        }
        b = band_after(priority);
    }
}

ZOVERRIDES(Component, Object)
    ZOVERRIDE0(6, init)
    ZOVERRIDE1(7, update, float)
    ZOVERRIDE0(8, messages_received)
    ZOVERRIDE1(9, render, Camera*)
ZOVERRIDES_END
