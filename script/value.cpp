// Value conversions that are more than one line, and the object checks.
#include "script/value.h"

#include <strings.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <utility>

const char object_box_tag = 0;

namespace {

// Registry key of the table that gives each anchor (as light userdata) the
// one userdata holding it. Its values are weak, so the table keeps no
// userdata alive; and the script run time removes a weak value as soon as
// that userdata is found unreachable, before its "__gc" runs, so a userdata
// found here has not been collected and still holds its anchor. The anchor
// outlives every userdata holding it (core/object.h), so while an entry
// exists no other anchor can have its address.
const char userdata_cache_key = 0;

void push_userdata_cache(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &userdata_cache_key);
    if (lua_type(L, -1) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &userdata_cache_key);
}

}  // namespace

void LCpush_lut(lua_State* L, Object* obj) {
    if (!obj) {
        lua_pushnil(L);
        return;
    }
    ObjectAnchor* anchor = obj->anchor();
    push_userdata_cache(L);
    lua_rawgetp(L, -1, anchor);
    // A userdata whose collection ran (which only the run time's closing
    // can leave in the table) has let go of its anchor: make a new one.
    if (lua_type(L, -1) == LUA_TUSERDATA && LCcheck_anchor(L, -1) == anchor) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    ObjectBox* box = static_cast<ObjectBox*>(lua_newuserdata(L, sizeof(ObjectBox)));
    box->anchor = nullptr;
    box->tag = &object_box_tag;
    obj->typeinfo()->push_metatable(L);
    lua_setmetatable(L, -2);
    // Held and counted only once the userdata has its "__gc", which gives
    // both back.
    box->anchor = anchor;
    anchor->references += 1;
    obj->refcount += 1;
    lua_pushvalue(L, -1);
    lua_rawsetp(L, -3, anchor);
    lua_remove(L, -2);
}

void LCcollect_box(lua_State* L, int index, bool counted) {
    ObjectAnchor* anchor = LCcheck_anchor(L, index);
    if (!anchor) return;
    // Cleared first: the box no longer holds anything, whatever releasing runs.
    static_cast<ObjectBox*>(lua_touserdata(L, index))->anchor = nullptr;
    LCrelease_anchor(anchor, counted);
}

ObjectAnchor* LCcheck_anchor(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(ObjectBox)) return nullptr;
    ObjectBox box;
    memcpy(&box, lua_touserdata(L, index), sizeof(box));
    return box.tag == &object_box_tag ? box.anchor : nullptr;
}

namespace {
// The argument error "<format with the names>"; out of line, so the checks
// that call it keep no message buffer of their own.
[[noreturn, gnu::noinline, gnu::cold]] void object_error(lua_State* L, int index, const char* format,
                                                         const char* a, const char* b = "") {
    char message[256];
    snprintf(message, sizeof message, format, a, b);
    zs::arg_error(L, index, message);
}
}  // namespace

Object* LCcheck_object(lua_State* L, int index) {
    ObjectAnchor* anchor = LCcheck_anchor(L, index);
    if (!anchor) return nullptr;
    if (!anchor->object) object_error(L, index, "attempt to use a deleted %s", anchor->type->name());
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

namespace {
// Why the value at the index is not an engine object of class `kind`.
[[noreturn, gnu::noinline, gnu::cold]] void kind_error(lua_State* L, int index, const TypeInfo* kind,
                                                       const char* wanted) {
    if (!wanted) wanted = kind == &Object::Type ? "engine object" : kind->name();
    ObjectAnchor* anchor = LCcheck_anchor(L, index);
    if (lua_type(L, index) != LUA_TUSERDATA) zs::type_error(L, index, wanted);
    if (!anchor) object_error(L, index, "%s expected, got a userdata that is not an engine object", wanted);
    if (!lua_getmetatable(L, index))
        object_error(L, index, "%s expected, got an engine object without its metatable", wanted);
    lua_pop(L, 1);
    if (!anchor->object) object_error(L, index, "attempt to use a deleted %s", anchor->type->name());
    object_error(L, index, "%s is not a kind of %s", anchor->object->typeinfo()->name(), kind->name());
}
}  // namespace

Object* LCcheck_object_kind(lua_State* L, int index, const TypeInfo* kind, const char* wanted) {
    int type = lua_type(L, index);
    if (type == LUA_TNIL || type == LUA_TNONE) return nullptr;
    ObjectAnchor* anchor = LCcheck_anchor(L, index);
    if (!anchor || !lua_getmetatable(L, index)) kind_error(L, index, kind, wanted);
    lua_pop(L, 1);
    Object* obj = anchor->object;
    if (!obj || !obj->typeinfo()->is_instance_of(kind)) kind_error(L, index, kind, wanted);
    return obj;
}

// ---- arrays of numbers -------------------------------------------------------

const LCArrayShape LCvector_shape = {"vector", 2, {"x", "y"}, "two numbers {x, y}", "{3, 4}"};
const LCArrayShape LCcolor_shape = {
    "colour", 4, {"r", "g", "b", "a"}, "four numbers {r, g, b, a}", "{1, 0.5, 0, 1}"};
const LCArrayShape LCrect_shape = {"rect", 4, {}, "four numbers", "{0, 0, 64, 32}"};

namespace {

// Appends to a fixed buffer, cutting what does not fit.
struct Text {
    char buffer[ScriptError::kTextSize];
    size_t used = 0;
    Text() { buffer[0] = 0; }
    void add(const char* format, ...) ZINDER_PRINTF(2, 3) {
        if (used >= sizeof buffer - 1) return;
        va_list args;
        va_start(args, format);
        int n = vsnprintf(buffer + used, sizeof buffer - used, format, args);
        va_end(args);
        if (n > 0) used = std::min(sizeof buffer - 1, used + static_cast<size_t>(n));
    }
};

// Whether `key` is one of the shape's entry names.
int name_rank(const LCArrayShape& shape, const char* key) {
    for (int i = 0; i < shape.count; ++i)
        if (shape.names[i] && strcmp(shape.names[i], key) == 0) return i;
    return shape.count;
}

// The string keys of the table at `table` (absolute), the shape's names first
// in their order, then the others alphabetically; at most a few. Returns how
// many there are.
int add_keys(lua_State* L, int table, const LCArrayShape& shape, Text* text) {
    constexpr int kMost = 6;
    const char* keys[kMost];
    int count = 0;
    bool more = false;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        lua_pop(L, 1);
        if (lua_type(L, -1) != LUA_TSTRING) continue;
        // The key strings stay alive: the table holds them.
        const char* key = lua_tostring(L, -1);
        if (count == kMost) {
            more = true;
            continue;
        }
        keys[count++] = key;
    }
    auto before = [&shape](const char* a, const char* b) {
        int ra = name_rank(shape, a), rb = name_rank(shape, b);
        return ra != rb ? ra < rb : strcmp(a, b) < 0;
    };
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && before(keys[j], keys[j - 1]); --j) std::swap(keys[j], keys[j - 1]);
    for (int i = 0; i < count; ++i) text->add("%s%s", i ? ", " : "", keys[i]);
    if (more) text->add(", ...");
    return count;
}

// Whether every name of the shape is a number in the table; fills `values`.
bool named_numbers(lua_State* L, int table, const LCArrayShape& shape, lua_Number* values) {
    if (!shape.names[0]) return false;
    for (int i = 0; i < shape.count; ++i) {
        lua_pushstring(L, shape.names[i]);
        lua_rawget(L, table);  // raw: no metamethod may run inside engine code
        int is_number = 0;
        values[i] = lua_tonumberx(L, -1, &is_number);
        lua_pop(L, 1);
        if (!is_number) return false;
    }
    return true;
}

[[noreturn, gnu::noinline, gnu::cold]] void shape_error(lua_State* L, int index, const LCArrayShape& shape,
                                                        int bad) {
    Text text;
    text.add("%s expected, got ", shape.kind);
    bool suggested = false;
    if (!lua_istable(L, index)) {
        text.add("%s", luaL_typename(L, index));
    } else {
        lua_rawgeti(L, index, bad + 1);
        int type = lua_type(L, -1);
        lua_pop(L, 1);
        Text keys;
        if (type != LUA_TNIL) {
            text.add("a table with a %s at [%d]", lua_typename(L, type), bad + 1);
        } else if (bad > 0) {
            text.add("a table with only %d number%s", bad, bad == 1 ? "" : "s");
        } else if (add_keys(L, index, shape, &keys) == 0) {
            lua_pushnil(L);
            const bool empty = lua_next(L, index) == 0;
            if (!empty) lua_pop(L, 2);
            text.add(empty ? "an empty table" : "a table with nothing at [1]");
        } else {
            text.add("a table with keys %s", keys.buffer);
            lua_Number values[4];
            if (named_numbers(L, index, shape, values)) {
                text.add("; write {");
                for (int i = 0; i < shape.count; ++i) text.add("%s%.14g", i ? ", " : "", values[i]);
                text.add("}");
                suggested = true;
            }
        }
    }
    if (!suggested)
        text.add("; write a %s as an array of %s, such as %s", shape.kind, shape.numbers, shape.example);
    zs::arg_error(L, index, text.buffer);
}

}  // namespace

void LCcheck_numbers(lua_State* L, int index, const LCArrayShape& shape, float* out) {
    index = lua_absindex(L, index);
    if (!lua_istable(L, index)) shape_error(L, index, shape, 0);
    // All numbers are read before any is stored: a bad table changes nothing.
    float v[4];
    for (int i = 0; i < shape.count; ++i) {
        lua_rawgeti(L, index, i + 1);
        int is_number = 0;
        v[i] = zs::to_float(lua_tonumberx(L, -1, &is_number));
        lua_pop(L, 1);
        if (!is_number) shape_error(L, index, shape, i);
    }
    for (int i = 0; i < shape.count; ++i) out[i] = v[i];
}

void LCpush_vector(lua_State* L, const Vector_* v) {
    lua_createtable(L, 2, 0);
    lua_pushnumber(L, v->x);
    lua_rawseti(L, -2, 1);
    lua_pushnumber(L, v->y);
    lua_rawseti(L, -2, 2);
}

void LCcheck_vector(lua_State* L, int index, Vector_* out) {
    float v[2];
    LCcheck_numbers(L, index, LCvector_shape, v);
    out->x = v[0];
    out->y = v[1];
}

namespace {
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
    float v[4];
    LCcheck_numbers(L, index, LCrect_shape, v);
    *out = Rect_{v[0], v[1], v[2], v[3]};
}

void LuaValue<Rect_>::push(lua_State* L, const Rect_& r) { push_four(L, r.minx, r.miny, r.maxx, r.maxy); }

void LuaValue<Color>::check(lua_State* L, Color* out, int index) {
    float v[4];
    LCcheck_numbers(L, index, LCcolor_shape, v);
    *out = Color{v[0], v[1], v[2], v[3]};
}

void LuaValue<Color>::push(lua_State* L, const Color& c) { push_four(L, c.r, c.g, c.b, c.a); }

void LuaValue<char>::check(lua_State* L, char* out, int index) {
    size_t length = 0;
    const char* s = lua_type(L, index) == LUA_TSTRING ? lua_tolstring(L, index, &length) : nullptr;
    if (!s || length != 1) {
        char message[96];
        if (s)
            snprintf(message, sizeof message,
                     "is not a single character string, got a string of %zu characters", length);
        else
            snprintf(message, sizeof message, "is not a single character string, got %s",
                     luaL_typename(L, index));
        zs::arg_error(L, index, message);
    }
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
    if (lua_type(L, index) != LUA_TSTRING) zs::type_error(L, index, "class name (a string)");
    const char* name = lua_tostring(L, index);
    TypeRegistry& registry = TypeRegistry::instance();
    TypeInfo* t = registry.find_type(name);
    if (!t) {
        // Class names are case-sensitive: name the class a wrong case meant.
        const char* meant = nullptr;
        for (const auto& entry : registry.types())
            if (strcasecmp(entry.first, name) == 0) meant = entry.first;
        char message[ScriptError::kTextSize];
        if (meant)
            snprintf(message, sizeof message, "`%s' does not name a registered type; did you mean `%s'?",
                     name, meant);
        else
            snprintf(message, sizeof message, "`%s' does not name a registered type", name);
        zs::arg_error(L, index, message);
    }
    *out = t;
}
