// A game object's coroutines start with its handle and their component.
#include "world/step_thread.h"

#include "world/component.h"
#include "world/gameobject.h"

namespace {

struct Start {
    GO* go;
    Component* component;
};

int push_start(lua_State* co, void* arg) {
    const Start* start = static_cast<const Start*>(arg);
    lua_checkstack(co, 2);
    LuaValue<GO*>::push(co, start->go);
    LCpush_lut(co, start->component);
    return 2;
}

}  // namespace

void step_thread(LuaThread* t, GO* go, Component* component) {
    Start start{go, component};
    step_thread_with(t, push_start, &start);
}
