// The script side of reflected objects: class metatables, member resolution
// and caching, collection, and the script entry points of subclassing.
//
// Each class has one metatable, made on first use by
// TypeInfo::push_metatable and kept in the registry under the class name
// (and under the TypeInfo's address, for a lookup without hashing a string).
// Its "__index" is itself; its own metatable sends missing keys to
// Lobject_index, which resolves the name once against the class chain and
// caches a closure (Lobject_method or Lobject_property) in the metatable of
// the object's class, so later accesses go straight to that closure.
// Properties are read as obj:name() and written as obj:name(value).
#pragma once

#include <initializer_list>

#include "core/object.h"
#include "core/typeinfo.h"
#include "lua.hpp"
#include "script/entry.h"

// Apply a property table: every key names a property of obj's class.
void LCconfigure_object(lua_State* L, Object* obj, int index);
// Push the class metatable, add the functions to it, pop it. Each comes
// wrapped in the entry trampoline: {zs::named_entry<Lanswer>("answer")}.
void LClink_metatable(lua_State* L, std::initializer_list<zs::NamedEntry> functions, const TypeInfo& type);
// Make sure the MetaclassObject metatable (with "override" and "spawn") exists.
void LCprepare_ooc(lua_State* L);

int Lobject_index(lua_State* L);
int Lobject_mutate(lua_State* L);
int Lobject_method(lua_State* L);
int Lobject_property(lua_State* L);
int Lobject_tostring(lua_State* L);
int Lobject_eq(lua_State* L);
int Lobject_gc(lua_State* L);
int Lobject_special_gc(lua_State* L);
int Lobject_key(lua_State* L);
int Lobject_metaclass_object(lua_State* L);
int Lmco_override(lua_State* L);
int Lmco_spawn(lua_State* L);
