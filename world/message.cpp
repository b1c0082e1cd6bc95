// Message records and their script form.
#include "world/message.h"

#include <cstring>
#include <new>

#include "core/fail.h"
#include "world/gameobject.h"

void Message::operator delete(void*) { fail_exit("no need to delete messages"); }

Message* message_init(void* memory, GOHandle* source, int kind, const char* content,
                      uint32_t length) {
    Message* m = new (memory) Message;
    m->source = source;
    m->kind = kind;
    m->length = length;
    m->holder = nullptr;
    if (length) memcpy(m->content(), content, length);
    return m;
}

void LuaValue<Message*>::check(lua_State* L, Message** out, int index) {
    index = lua_absindex(L, index);
    if (!lua_istable(L, index)) script_error("expected message, got non-message-table");
    lua_pushliteral(L, "message");
    lua_rawget(L, index);
    if (lua_type(L, -1) != LUA_TLIGHTUSERDATA)
        script_error("`message' field of message-table was not set");
    *out = static_cast<Message*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
}

void LuaValue<Message*>::push(lua_State* L, Message* m) {
    if (!m) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, 0, 3);
    LCpush_lut(L, m->source);
    lua_setfield(L, -2, "source");
    lua_pushlstring(L, m->content(), m->length);
    lua_setfield(L, -2, "content");
    lua_pushlightuserdata(L, m);
    lua_setfield(L, -2, "message");
}
