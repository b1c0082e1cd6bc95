// Deferred calls: frame memory for their records and their trip through the
// renderer's command queue.
#include "script/method.h"

#include "core/zinder.h"

namespace zs {

namespace {
Renderer* open_frame(lua_State* L) {
    Renderer* r = ZINDER ? ZINDER->renderer : nullptr;
    if (r && r->current_arena) return r;
    // Frame memory exists only between begin_frame and end_frame.
    if (L) script_error("a deferred call needs an open render frame");
    fail_exit("a deferred call needs an open render frame");
}
}  // namespace

void* frame_memory(lua_State* L, unsigned size) { return open_frame(L)->alloc(size); }

void self_error(lua_State* L, int index, const char* method, const TypeInfo& type) {
    arg_error(L, index,
              lua_pushfstring(L, "method `%s' needs a `%s' object, got %s; call it as obj:%s(...)", method,
                              type.name(), luaL_typename(L, index), method));
}

void enqueue_call(lua_State* L, VoidFunction* record) {
    Renderer* r = open_frame(L);
    VoidFunctionRenderable* carrier =
        new (r->alloc(sizeof(VoidFunctionRenderable))) VoidFunctionRenderable(record);
    r->enqueue(carrier, nullptr);
}

}  // namespace zs
