// Component: attachment to its game object, detachment on deletion, and
// the script surface shared by every component class.
#include "world/component.h"

#include "core/fail.h"
#include "world/camera.h"
#include "world/gameobject.h"
#include "world/world.h"

Component::Component(GO* owner, ComponentPriority p) : go(owner), priority(p) {
    go_node.owner = this;
    world_node.owner = this;
    go->new_components.add_head_node(&go_node.node);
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
        go->world->components.remove_node(&world_node.node);
    } else {
        go->new_components.remove_node(&go_node.node);
    }
}

ZCLASS_OWN_FACTORY(Component, Object)
    ZUNCOLLECTED
    ZPROPERTY(delete_me)
    ZMETHOD(init)
    ZMETHOD(update)
    ZMETHOD(messages_received)
    ZMETHOD(render)
ZCLASS_END
