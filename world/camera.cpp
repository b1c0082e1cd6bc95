// Camera placeholder: registration in its world and the script surface.
#include "world/camera.h"

#include "world/gameobject.h"
#include "world/world.h"

Camera::Camera(void* owner) : Component(static_cast<GO*>(owner), PRIORITY_LATE) {
    node.owner = this;
    go->world->cameras.add_head_node(&node.node);
}

Camera::~Camera() { go->world->cameras.remove_node(&node.node); }

void LuaValue<Camera*>::check(lua_State* L, Camera** out, int index) {
    *out = LCcheck_object_of<Camera>(L, index);
}

void LuaValue<Camera*>::push(lua_State* L, Camera* value) { LCpush_lut(L, value); }

ZCLASS(Camera, Component)
    ZPROPERTY(viewport)
ZCLASS_END
