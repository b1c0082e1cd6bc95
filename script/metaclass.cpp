// MetaclassObject: the base record every metaclass object shares, and the
// override algorithm that MCO<C> runs against its class.
#include "script/metaclass.h"

#include "script/doc_table.h"

#include "core/fail.h"
#include "core/script_error.h"

// Metaclass objects are made by a class's metaclass_object(), never by name.
TypeInfo MetaclassObject::Type("MetaclassObject", &Object::CreateInstance, sizeof(Object), &Object::Type,
                               nullptr);

namespace {
// One entry per virtual slot that the class chain declares.
size_t slot_count(const TypeInfo* type) {
    TypeRegistry::instance().complete();
    int highest = -1;
    for (const TypeInfo* t = type; t; t = t->parent())
        for (const auto& entry : t->methods)
            if (entry.second->slot > highest) highest = entry.second->slot;
    return static_cast<size_t>(highest + 1);
}

lua_State* main_thread(lua_State* L) {
    if (!L) return nullptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
    lua_State* main = lua_tothread(L, -1);
    lua_pop(L, 1);
    return main;
}
}  // namespace

MetaclassObject::MetaclassObject(lua_State* L, const TypeInfo* type)
    : state(main_thread(L)), overrides(type ? slot_count(type) : 0, 0) {}

TypeInfo* MetaclassObject::typeinfo() const { return &MetaclassObject::Type; }

void MetaclassObject::override(const char*, long) { fail_exit("MetaclassObject::override not implemented"); }

Object* MetaclassObject::spawn(Object*) { fail_exit("MetaclassObject::spawn not implemented"); }

void MetaclassObject::install_override(const TypeInfo& type, const char* name, long ref) {
    MethodInfo* m = type.method(name);
    if (!m)
        script_error("%s does not exist in `%s': no operation of that name to override", name, type.name());
    if (m->slot < 0)
        script_error("%s is not virtual: `%s' cannot override it (see its Overridable operations)", name,
                     type.name());
    m->vtable_lua_override();
    if (static_cast<size_t>(m->slot) >= overrides.size()) overrides.resize(m->slot + 1, 0);
    // A later override of the same name replaces this one; the reference
    // itself is kept for the life of the state.
    overrides[m->slot] = ref;
}

// The functions every engine object's metatable carries besides its class's
// members (script/binding.cpp), and those of metaclass objects.
static const zs::DocTable object_functions(
    "object_functions", "Game objects and components", "Functions of every object",
    "Every engine object answers these, whatever its class. Script subclasses: take a class's "
    "metaclass object from any object of that class, install overrides of its overridable "
    "operations (marked *Overridable* below), then spawn instances; an override installed later "
    "reaches instances spawned before it.",
    {{"obj:key()", "lightuserdata", "A value that stands for the object, equal for every reference to it."},
     {"obj:metaclass_object()", "MetaclassObject",
      "A new metaclass object of the object's class, for script subclassing; an error for classes "
      "without it."},
     {"mco:override(name, fn)", "",
      "Makes `fn` run instead of the operation `name` for every instance spawned from `mco`; fn "
      "gets the operation's arguments (`update` gets dt)."},
     {"mco:spawn(owner)", "Object",
      "A new instance of the subclass, built from `owner` (a game object for components, the game "
      "for others)."},
     {"tostring(obj)", "string", "The class name and which object it is, or \"(deleted)\"."},
     {"obj1 == obj2", "boolean", "True when both refer to the same engine object."}});
