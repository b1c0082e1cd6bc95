// Component: attachment to its game object, detachment on deletion, and
// the script surface shared by every component class.
#include "world/component.h"

#include "core/fail.h"
#include "world/camera.h"
#include "world/gameobject.h"
#include "world/world.h"

// The new component is linked at the head of new_components, and its game object is woken so that
// its next update initialises the component.
Component::Component(GO* owner, ComponentPriority p) : go(owner), priority(p) {
    go_node.owner = this;
    go->new_components.add_head_node(&go_node.node);
    go->world->wake(go);
}

// This constructor exists only to be refused: any attempt to build a plain Component stops the
// program.
Component::Component(GO*) : go(nullptr), priority(PRIORITY_EARLY) {
    fail_exit("default component constructor not valid");
}

Object* Component::CreateInstance(Object*) { fail_exit("default component constructor not valid"); }

// Where the component is unlinked depends on initialisation. Initialised ones live in the game
// object's components and the world's table; others are still in new_components.
Component::~Component() {
    if (initialized_) {
        go->components.remove_node(&go_node.node);
        go->world->components.remove(this);
    } else {
        go->new_components.remove_node(&go_node.node);
    }
}

void Component::set_delete_me(int flag) {
    delete_me = flag;
    // Only an initialised component is in the world's table. One not yet initialised gets its
    // delete_me read by ComponentTable::add instead.
    if (flag && initialized_) go->world->components.wake(this);
}

// The bands are in ascending priority, so this counts those at or below priority. Example with
// bands {0, 2}: band_after(1) is 1, band_after(2) is 2, band_after(-1) is 0.
size_t ComponentTable::band_after(int priority) const {
    size_t b = 0;
    while (b < bands_.size() && bands_[b].priority <= priority) ++b;
    return b;
}

void ComponentTable::add(Component* c) {
    // Example with bands {0, 2}: adding priority 1 gives b = 1, and band 0 has priority 0, so a
    // band is inserted at 1, giving {0, 1, 2}. Adding priority 2 finds band 1 equal and uses it.
    size_t b = band_after(c->priority);
    if (b == 0 || bands_[b - 1].priority != c->priority)
        bands_.insert(bands_.begin() + static_cast<std::ptrdiff_t>(b), Band{c->priority, {}});
    else
        --b;
    // One marked for deletion before it was initialised is visited once.
    bands_[b].slots.append(c, c->update_is_idle() && !c->delete_me ? kIdle : 0);
}

void ComponentTable::wake(Component* c) {
    // The component must be in the table already, so its band exists and is the one just before
    // band_after.
    Slots& slots = bands_[band_after(c->priority) - 1].slots;
    const size_t i = static_cast<size_t>(c->world_slot);
    // Only an idle slot becomes woken; a slot tagged 0 is visited anyway. The walk turns woken
    // back into idle after the visit.
    if (slots.tag(i) == kIdle) slots.set_tag(i, kWoken);
}

void ComponentTable::remove(Component* c) { bands_[band_after(c->priority) - 1].slots.remove(c); }

size_t ComponentTable::count() const {
    size_t n = 0;
    // This sums each band's slot count, the components still held.
    for (const Band& band : bands_) n += band.slots.count();
    return n;
}

// Compaction moves slots and changes indices, which a running walk relies on, so it runs only
// between passes.
void ComponentTable::compact() {
    for (Band& band : bands_) band.slots.compact();
}

ZCLASS_OWN_FACTORY(Component, Object,
                   "The base of everything attached to a game object: behaviour or drawing, run "
                   "by its world every update step. Add one with `go:add_component(\"CTimer\", "
                   "{...})`; it goes with its game object or when `delete_me` is set. Script "
                   "subclasses override `init`, `update`, `messages_received` and `render`; an "
                   "override replaces the class's own operation. Asking `add_component` for "
                   "\"Component\" itself stops the program.")
    ZUNCOLLECTED
    ZGETSET(delete_me, get_delete_me, set_delete_me,
              "Set to 1 to have the world delete the component at its next update "
              "step (one not yet initialised is initialised first); 0 at first.")
    ZMETHOD(init,
            "Runs once, at the game object's next update after the component was added, "
            "before its first `update`. Does nothing here.")
    ZMETHOD(update,
            "(dt) Runs every update step with the step's scaled seconds. Sensors, timers "
            "and other physics-facing components go first, behaviour (CScripted) next, "
            "drawing components and cameras last; within each, in the order they were "
            "initialised. Does nothing here.")
    ZMETHOD(messages_received,
            "Runs at the end of an update step when messages have arrived for "
            "the game object; read them with `go:has_message(kind)`. Does "
            "nothing here.")
    ZMETHOD(render,
            "(camera) Runs once per frame for every camera of the world, newest camera "
            "first, to add what the component draws to `camera`. Does nothing here.")
ZCLASS_END
