// Value conversions that are more than one line, and the object checks.
#include "script/value.h"

#include <cstring>

const char object_box_tag = 0;

void LCpush_lut(lua_State* L, Object* obj) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    ObjectBox* box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox)));
    box->anchor = nullptr;
    box->tag = &object_box_tag;
    obj->typeinfo()->push_metatable(L);
    lua_setmetatable(L, -2);
    // Held and counted only once the userdata has its "__gc", which gives
    // both back.
    ObjectAnchor* anchor = obj->anchor();
    box->anchor = anchor;
    anchor->references += 1;
    obj->refcount += 1;
}

ObjectAnchor* LCcheck_anchor(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(ObjectBox))
        return nullptr;
    ObjectBox box;
    memcpy(&box, lua_touserdata(L, index), sizeof(box));
    return box.tag == &object_box_tag ? box.anchor : nullptr;
}

Object* LCcheck_object(lua_State* L, int index) {
    ObjectAnchor* anchor = LCcheck_anchor(L, index);
    if (!anchor) return nullptr;
    if (!anchor->object) script_error("attempt to use a deleted %s", anchor->type->name());
    return anchor->object;
}

void LCrelease_anchor(ObjectAnchor* anchor, bool counted) {
    Object* obj = anchor->object;
    anchor->references -= 1;
    if (!obj) {
        if (anchor->references == 0) delete anchor;
        return;
    }
    // Releasing may delete the object, which then deletes the anchor if
    // this was its last script reference.
    if (counted) obj->release();
}

Object* LCcheck_object_kind(lua_State* L, int index, const TypeInfo* kind) {
    int type = lua_type(L, index);
    if (type == LUA_TNIL || type == LUA_TNONE) return nullptr;
    index = lua_absindex(L, index);
    if (type != LUA_TUSERDATA)
        script_error("object at %d is not userdata. need specialized check handler", index);
    if (!lua_getmetatable(L, index))
        script_error("object at %d does not have a metatable. need specialized check handler",
                     index);
    lua_pop(L, 1);
    Object* obj = LCcheck_object(L, index);
    if (!obj) script_error("object at %d is not an engine object", index);
    if (!obj->typeinfo()->is_instance_of(kind))
        script_error("%s is not a kind of %s", obj->typeinfo()->name(), kind->name());
    return obj;
}

float LCtable_number(lua_State* L, int table, int key) {
    lua_rawgeti(L, table, key);
    float v = static_cast<float>(zs::check_number(L, -1));
    lua_pop(L, 1);
    return v;
}

void LCpush_vector(lua_State* L, const Vector_* v) {
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, v->x);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, v->y);
    lua_rawseti(L, -2, 2);
}

void LCcheck_vector(lua_State* L, int index, Vector_* out) {
    index = lua_absindex(L, index);
    if (!lua_istable(L, index)) zs::arg_error(L, index, "`vector table' expected");
    // Both numbers are read before either is stored: a bad table changes nothing.
    float x = LCtable_number(L, index, 1);
    float y = LCtable_number(L, index, 2);
    out->x = x;
    out->y = y;
}

namespace {
void check_four(lua_State* L, int index, float out[4]) {
    index = lua_absindex(L, index);
    for (int i = 0; i < 4; ++i) out[i] = LCtable_number(L, index, i + 1);
}

void push_four(lua_State* L, float a, float b, float c, float d) {
    lua_createtable(L, 4, 0);
    const float v[4] = {a, b, c, d};
    for (int i = 0; i < 4; ++i) {
        lua_pushnumber(L, v[i]);
        lua_rawseti(L, -2, i + 1);
    }
}
}  // namespace

void LuaValue<Rect_>::check(lua_State* L, Rect_* out, int index) {
    if (!lua_istable(L, index))
        script_error("position %d does not contain a rect table", lua_absindex(L, index));
    float v[4];
    check_four(L, index, v);
    *out = Rect_{v[0], v[1], v[2], v[3]};
}

void LuaValue<Rect_>::push(lua_State* L, const Rect_& r) {
    push_four(L, r.minx, r.miny, r.maxx, r.maxy);
}

void LuaValue<Color>::check(lua_State* L, Color* out, int index) {
    index = lua_absindex(L, index);
    if (!lua_istable(L, index)) zs::arg_error(L, index, "`color table' expected");
    float v[4];
    check_four(L, index, v);
    *out = Color{v[0], v[1], v[2], v[3]};
}

void LuaValue<Color>::push(lua_State* L, const Color& c) { push_four(L, c.r, c.g, c.b, c.a); }

void LuaValue<char>::check(lua_State* L, char* out, int index) {
    size_t length = 0;
    const char* s = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    if (!s || length != 1) zs::arg_error(L, index, "is not a single character string");
    *out = s[0];
}

void LuaValue<LString*>::check(lua_State* L, LString** out, int index) {
    size_t length = 0;
    const char* s = lua_tolstring(L, index, &length);
    if (!s) zs::type_error(L, index, "string");
    LString* fresh = malloc_lstring(s, static_cast<unsigned>(length));
    free_lstring(*out);
    *out = fresh;
}

void LuaValue<TypeInfo*>::check(lua_State* L, TypeInfo** out, int index) {
    const char* name = zs::check_lstring(L, index);
    TypeInfo* t = TypeRegistry::instance().find_type(name);
    if (!t) script_error("`%s' does not name a registered type", name);
    *out = t;
}
