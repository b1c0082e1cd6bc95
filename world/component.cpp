// Component: attachment to its game object, detachment on deletion, and
// the script surface shared by every component class.
#include "world/component.h"

#include "core/fail.h"
#include "world/camera.h"
#include "world/gameobject.h"
#include "world/world.h"

Component::Component(GO* owner, ComponentPriority p) : go(owner), priority(p) {
    go_node.owner = this;
    go->new_components.add_head_node(&go_node.node);
    go->world->wake(go);
}

Component::Component(GO*) : go(nullptr), priority(PRIORITY_EARLY) {
    fail_exit("default component constructor not valid");
}

Object* Component::CreateInstance(Object*) {
    fail_exit("default component constructor not valid");
}

Component::~Component() {
    if (initialized_) {
        go->components.remove_node(&go_node.node);
        go->world->components.remove(this);
    } else {
        go->new_components.remove_node(&go_node.node);
    }
}

size_t ComponentTable::band_after(int priority) const {
    size_t b = 0;
    while (b < bands_.size() && bands_[b].priority <= priority) ++b;
    return b;
}

void ComponentTable::add(Component* c) {
    size_t b = band_after(c->priority);
    if (b == 0 || bands_[b - 1].priority != c->priority)
        bands_.insert(bands_.begin() + static_cast<std::ptrdiff_t>(b), Band{c->priority, {}});
    else
        --b;
    bands_[b].slots.append(c);
}

void ComponentTable::remove(Component* c) {
    bands_[band_after(c->priority) - 1].slots.remove(c);
}

size_t ComponentTable::count() const {
    size_t n = 0;
    for (const Band& band : bands_) n += band.slots.count();
    return n;
}

void ComponentTable::compact() {
    for (Band& band : bands_) band.slots.compact();
}

ZCLASS_OWN_FACTORY(Component, Object)
    ZUNCOLLECTED
    ZPROPERTY(delete_me)
    ZMETHOD(init)
    ZMETHOD(update)
    ZMETHOD(messages_received)
    ZMETHOD(render)
ZCLASS_END
