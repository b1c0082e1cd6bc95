// Class metatables, member resolution, collection and the subclassing calls.
#include "script/binding.h"

#include "script/entry.h"
#include "script/metaclass.h"
#include "script/value.h"

namespace {

// Registry key of the table shared as the metatable of every class
// metatable: {__index = Lobject_index}.
const char resolver_key = 0;

void push_resolver(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &resolver_key);
    if (lua_type(L, -1) == LUA_TTABLE) return;
    lua_pop(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, zs::entry<Lobject_index>);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &resolver_key);
}

void set_function(lua_State* L, const char* name, lua_CFunction f) {
    lua_pushcfunction(L, f);
    lua_setfield(L, -2, name);
}

void create_metatable(lua_State* L, const TypeInfo* type) {
    TypeRegistry::instance().complete();

    // The collection entry: the no-op one for classes scripts must not
    // destroy, else the parent's (so a choice made for a class holds for all
    // classes below it), else counted collection.
    if (!type->script_collected()) {
        lua_pushcfunction(L, zs::entry<Lobject_special_gc>);
    } else if (type->parent()) {
        type->parent()->push_metatable(L);
        lua_pushliteral(L, "__gc");
        lua_rawget(L, -2);
        lua_remove(L, -2);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_pushcfunction(L, zs::entry<Lobject_gc>);
        }
    } else {
        lua_pushcfunction(L, zs::entry<Lobject_gc>);
    }

    luaL_newmetatable(L, type->name());
    lua_insert(L, -2);
    lua_setfield(L, -2, "__gc");
    set_function(L, "__tostring", zs::entry<Lobject_tostring>);
    set_function(L, "__eq", zs::entry<Lobject_eq>);
    set_function(L, "key", zs::entry<Lobject_key>);
    set_function(L, "metaclass_object", zs::entry<Lobject_metaclass_object>);
    if (type == &MetaclassObject::Type) {
        set_function(L, "override", zs::entry<Lmco_override>);
        set_function(L, "spawn", zs::entry<Lmco_spawn>);
    }
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    push_resolver(L);
    lua_setmetatable(L, -2);

    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, type);
}

// Store `closure_fn` (an entry<> trampoline) with the record as upvalue
// under the name (upvalue 1 of the running Lobject_mutate) in the metatable
// of raw's class.
void cache_member(lua_State* L, Object* raw, lua_CFunction closure_fn, const void* record) {
    raw->typeinfo()->push_metatable(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushlightuserdata(L, const_cast<void*>(record));
    lua_pushcclosure(L, closure_fn, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// The object a member access works on: the object held at index 1,
// dereferenced (a handle stands for its target).
Object* member_target(lua_State* L, const char* no_object_message) {
    Object* raw = LCcheck_object(L, 1);
    if (!raw) zs::arg_error(L, 1, no_object_message);
    Object* target = raw->dereference();
    if (!target) zs::arg_error(L, 1, "object is no longer valid");
    return target;
}

// A property read (obj:name()) or store (obj:name(value)). A store's bad
// value is told as what it is, a value for the property, not as argument #1
// of a function.
int read_or_write(lua_State* L, const PropertyInfo* p, Object* target) {
    if (lua_gettop(L) == 1) {
        p->LCpush_value(target, L);
        return 1;
    }
    try {
        p->LCset_value(target, L, 2);
    } catch (const zs::ArgumentError& e) {
        if (e.index != 2) throw;
        script_error("bad value for property '%s' of %s (%s)", p->name(), target->typeinfo()->name(),
                     e.detail());
    }
    return 0;
}

}  // namespace

void TypeInfo::push_metatable(lua_State* L) const {
    lua_rawgetp(L, LUA_REGISTRYINDEX, this);
    if (lua_type(L, -1) == LUA_TTABLE) return;
    lua_pop(L, 1);
    create_metatable(L, this);
}

int Lobject_index(lua_State* L) {
    if (lua_type(L, 2) != LUA_TSTRING) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushvalue(L, 2);
    lua_pushcclosure(L, zs::entry<Lobject_mutate>, 1);
    return 1;
}

int Lobject_mutate(lua_State* L) {
    const char* name = lua_tostring(L, lua_upvalueindex(1));
    Object* raw = LCcheck_object(L, 1);
    if (!raw)
        zs::arg_error(L, 1,
                      lua_pushfstring(L, "`%s' needs an engine object, got %s", name, luaL_typename(L, 1)));
    Object* target = raw->dereference();
    if (!target) zs::arg_error(L, 1, "object is no longer valid");
    TypeInfo* type = target->typeinfo();

    if (MethodInfo* m = type->method(name)) {
        cache_member(L, raw, zs::entry<Lobject_method>, m);
        return m->LCinvoke(L, 1);
    }
    if (PropertyInfo* p = type->property(name)) {
        cache_member(L, raw, zs::entry<Lobject_property>, p);
        return read_or_write(L, p, target);
    }
    script_error("`%s' does not have property `%s'", type->name(), name);
}

int Lobject_method(lua_State* L) {
    const MethodInfo* m = static_cast<const MethodInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    return m->LCinvoke(L, 1);
}

int Lobject_property(lua_State* L) {
    const PropertyInfo* p = static_cast<const PropertyInfo*>(lua_touserdata(L, lua_upvalueindex(1)));
    Object* target = member_target(L, "setting property on null object");
    // A closure fetched from one class can be called with another object.
    if (!target->typeinfo()->is_instance_of(p->owner()))
        script_error("%s is not a kind of %s", target->typeinfo()->name(), p->owner()->name());
    return read_or_write(L, p, target);
}

// An object prints as its class and its address, which tells objects of
// one class apart; a handle prints as the object it stands for. A deleted
// object still prints: its class, marked as deleted.
int Lobject_tostring(lua_State* L) {
    ObjectAnchor* anchor = LCcheck_anchor(L, 1);
    if (!anchor) {
        lua_pushstring(L, "null");
    } else if (!anchor->object) {
        lua_pushfstring(L, "%s (deleted)", anchor->type->name());
    } else if (Object* target = anchor->object->dereference()) {
        lua_pushfstring(L, "%s: %p", target->typeinfo()->name(), static_cast<void*>(target));
    } else {
        lua_pushfstring(L, "%s (deleted)", anchor->object->target_type()->name());
    }
    return 1;
}

// Two references are equal when they hold the same object, deleted or not.
int Lobject_eq(lua_State* L) {
    ObjectAnchor* a = LCcheck_anchor(L, 1);
    lua_pushboolean(L, a && a == LCcheck_anchor(L, 2));
    return 1;
}

int Lobject_gc(lua_State* L) {
    LCcollect_box(L, 1, true);
    return 0;
}

// The owner deletes objects of uncollected classes; a collected reference
// only lets go of the anchor.
int Lobject_special_gc(lua_State* L) {
    LCcollect_box(L, 1, false);
    return 0;
}

int Lobject_key(lua_State* L) {
    if (Object* obj = LCcheck_object(L, 1))
        lua_pushlightuserdata(L, obj);
    else
        lua_pushnil(L);
    return 1;
}

int Lobject_metaclass_object(lua_State* L) {
    Object* obj = LCcheck_object_kind(L, 1, &Object::Type);
    if (!obj) zs::arg_error(L, 1, "metaclass_object needs an engine object, got nil");
    // Through a handle, the class is the class of the object it stands for.
    obj = obj->dereference();
    if (!obj) zs::arg_error(L, 1, "object is no longer valid");
    MetaclassObject* m = obj->metaclass_object(L);
    if (!m) script_error("`%s' has no metaclass support", obj->typeinfo()->name());
    // The script's userdata becomes the only owner.
    m->refcount = 0;
    LCpush_lut(L, m);
    return 1;
}

namespace {
MetaclassObject* check_metaclass(lua_State* L) {
    MetaclassObject* m = LCcheck_object_of<MetaclassObject>(L, 1);
    if (!m) zs::arg_error(L, 1, "metaclass object expected, got nil");
    return m;
}
}  // namespace

int Lmco_override(lua_State* L) {
    MetaclassObject* m = check_metaclass(L);
    const char* name = zs::check_lstring(L, 2);
    if (!lua_isfunction(L, 3)) zs::arg_error(L, 3, "expected function");
    lua_pushvalue(L, 3);
    long ref = luaL_ref(L, LUA_REGISTRYINDEX);
    try {
        m->override(name, ref);
    } catch (...) {
        luaL_unref(L, LUA_REGISTRYINDEX, static_cast<int>(ref));  // a refused name keeps nothing
        throw;
    }
    return 0;
}

int Lmco_spawn(lua_State* L) {
    MetaclassObject* m = check_metaclass(L);
    Object* arg = LCcheck_object_kind(L, 2, &Object::Type);
    if (!arg) zs::arg_error(L, 2, "spawn needs an engine object, got nil");
    Object* target = arg->dereference();
    if (!target) zs::arg_error(L, 2, "object is no longer valid");
    Object* instance = m->spawn(target);
    if (Object* handle = instance->script_handle()) {
        // Owned by what it was spawned into (a game object by its world):
        // the script holds a handle that turns invalid when the owner
        // deletes the instance.
        LCpush_lut(L, handle);
    } else {
        // The script's userdata is the instance's only owner.
        instance->refcount = 0;
        LCpush_lut(L, instance);
    }
    return 1;
}

void LCconfigure_object(lua_State* L, Object* obj, int index) {
    index = lua_absindex(L, index);
    TypeInfo* type = obj->typeinfo();
    if (!lua_istable(L, index)) {
        char expected[128];
        snprintf(expected, sizeof expected, "table of %s properties", type->name());
        zs::type_error(L, index, expected);
    }
    lua_pushnil(L);
    while (lua_next(L, index)) {
        // Converting a number key in place would break the traversal.
        if (lua_type(L, -2) != LUA_TSTRING)
            zs::arg_error(L, index,
                          lua_pushfstring(L, "string key expected, got %s; write {name = value}",
                                          luaL_typename(L, -2)));
        const char* key = lua_tostring(L, -2);
        PropertyInfo* p = type->property(key);
        if (!p)
            zs::arg_error(L, index,
                          lua_pushfstring(L, "`%s' does not name a property of `%s'", key, type->name()));
        const int slot = lua_gettop(L);
        char part[128];
        snprintf(part, sizeof part, "property '%s' of %s", key, type->name());
        zs::check_part(L, index, slot, part, [&] { p->LCset_value(obj, L, slot); });
        lua_pop(L, 1);
    }
}

void LClink_metatable(lua_State* L, std::initializer_list<zs::NamedEntry> functions, const TypeInfo& type) {
    type.push_metatable(L);
    for (const zs::NamedEntry& f : functions) {
        lua_pushcfunction(L, f.function());
        lua_setfield(L, -2, f.name());
    }
    lua_pop(L, 1);
}

void LCprepare_ooc(lua_State* L) {
    MetaclassObject::Type.push_metatable(L);
    lua_pop(L, 1);
}
