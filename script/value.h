// How engine values cross into scripts and back. One trait per engine type,
// LuaValue<T>, does both directions and is used alike for method arguments,
// method results, property reads and property writes:
//
//   static void check(lua_State* L, T* out, int index);  // script value -> *out
//   static void push(lua_State* L, const T& value);      // engine value -> stack
//
// `check` converts in place: for a property store *out first holds the
// current value, so a type whose values own something (LString*, coroutine
// references) releases the old value there, and only once the new one is
// known to be good. A check that fails raises a script error before it has
// changed anything that outlives the conversion.
//
// A failing check says what it expected and what it got, against the index
// it was given, with zs::arg_error or zs::type_error (script/entry.h): the
// message then names the argument as the script counts it, or, for a
// property store, the property. A value the check pushed to look at (a
// field of a table) is reported against the table's index, naming the
// field (zs::part_error, zs::check_part).
//
// A new value type gets its conversion with a specialisation beside the
// type, in its own header (which includes this one):
//
//   template <> struct LuaValue<Fixture> {
//       static void check(lua_State* L, Fixture* out, int index);
//       static void push(lua_State* L, const Fixture& value);
//   };
//
// A trait may leave out `push` (argument-only types such as char) or `check`
// (result-only types such as bool); using the missing direction fails to
// compile. Pointers to classes derived from Object get the generic object
// conversion below; a full specialisation (LuaValue<GO*>) replaces it.
//
// Engine objects reach scripts as full userdata holding an ObjectBox: the
// object's anchor (core/object.h) and a tag that tells engine userdata from
// other libraries'. An object has at most one such userdata in a script
// state at a time, so objects work as table keys. The userdata holds one
// counted reference on its object while the object lives; once the object
// is deleted (by its owner, whatever the count) the anchor reads null, and
// every use of the userdata raises "attempt to use a deleted %s".
#pragma once

#include <climits>

#include <cstdio>
#include <type_traits>

#include "core/color.h"
#include "core/object.h"
#include "core/rect.h"
#include "core/typeinfo.h"
#include "core/vector.h"
#include "lua.hpp"
#include "script/entry.h"
#include "script/lstring.h"

// ---- object userdata --------------------------------------------------------

struct ObjectBox {
    ObjectAnchor* anchor;
    const void* tag;  // &object_box_tag for engine userdata
};
extern const char object_box_tag;

// Push the object's userdata (nil for null). An object has one userdata
// while any script value holds it, so pushing it again gives the same value
// (rawequal, and one key in a table); the first push makes it: a userdata
// holding the object's anchor, with the class metatable of obj->typeinfo(),
// and one more counted reference.
void LCpush_lut(lua_State* L, Object* obj);
// The anchor held by the engine userdata at the index; null for nil or any
// other value.
ObjectAnchor* LCcheck_anchor(lua_State* L, int index);
// The live object held by the engine userdata at the index; null for nil or
// any other value; a deleted object raises "attempt to use a deleted %s".
Object* LCcheck_object(lua_State* L, int index);
// The object checks: nil gives null; anything else must be an engine userdata
// whose live object is `kind` or a descendant, else an argument error that
// calls what was expected `wanted` (by default the class's name).
Object* LCcheck_object_kind(lua_State* L, int index, const TypeInfo* kind, const char* wanted = nullptr);
// Drop a script reference's hold on its anchor: the counted reference when
// `counted`, and the anchor itself when it was the last hold.
void LCrelease_anchor(ObjectAnchor* anchor, bool counted);
// The "__gc" of the engine userdata at the index: empty the box, then
// release what it held (nothing for any other value).
void LCcollect_box(lua_State* L, int index, bool counted);

template <class T>
T* LCcheck_object_of(lua_State* L, int index) {
    using U = std::remove_cv_t<T>;
    return static_cast<T*>(LCcheck_object_kind(L, index, &U::Type));
}

// ---- the trait ------------------------------------------------------------

// No conversion is known for T (the marker lets templates ask).
template <class T, class Enable = void>
struct LuaValue {
    using undefined_lua_value = void;
};

template <class T, class = void>
struct has_lua_value : std::true_type {};
template <class T>
struct has_lua_value<T, typename LuaValue<T>::undefined_lua_value> : std::false_type {};

template <class T>
void LCcheck(lua_State* L, T* out, int index) {
    LuaValue<T>::check(L, out, index);
}
template <class T>
void LCpush(lua_State* L, const T& value) {
    LuaValue<T>::push(L, value);
}

// A value scripts write as an array of numbers (a vector {3, 4}): what it is
// called, how many numbers, the names of its entries where they have them
// (a script that writes {x = 3, y = 4} is told to write {3, 4}), and how to
// write one.
struct LCArrayShape {
    const char* kind;      // "vector"
    int count;             // at most 4
    const char* names[4];  // {"x", "y"}; empty when the entries have no names
    const char* numbers;   // "two numbers {x, y}"
    const char* example;   // "{3, 4}"
};
extern const LCArrayShape LCvector_shape;
extern const LCArrayShape LCcolor_shape;
extern const LCArrayShape LCrect_shape;

// Reads the shape's numbers, entries [1] to [count] of the table at the index
// (numeric strings count as numbers, as in arithmetic), into `out`; nothing
// is stored unless all are good. Anything else is an argument error that says
// what was expected, what the script gave and how to write it.
void LCcheck_numbers(lua_State* L, int index, const LCArrayShape& shape, float* out);

void LCpush_vector(lua_State* L, const Vector_* v);
void LCcheck_vector(lua_State* L, int index, Vector_* out);

template <>
struct LuaValue<float> {
    static void check(lua_State* L, float* out, int index) {
        *out = zs::to_float(zs::check_number(L, index));
    }
    static void push(lua_State* L, float v) { lua_pushnumber(L, v); }
};

// A boolean gives 1 or 0; anything else must be an integer.
template <>
struct LuaValue<int> {
    static void check(lua_State* L, int* out, int index) {
        if (lua_type(L, index) == LUA_TBOOLEAN)
            *out = lua_toboolean(L, index) ? 1 : 0;
        else
            *out = static_cast<int>(zs::check_integer_in(L, index, INT_MIN, INT_MAX));
    }
    static void push(lua_State* L, int v) { lua_pushinteger(L, v); }
};

// Integers only; booleans are rejected.
template <>
struct LuaValue<long> {
    static void check(lua_State* L, long* out, int index) {
        *out = static_cast<long>(zs::check_integer(L, index));  // within a double's whole numbers
    }
    static void push(lua_State* L, long v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
};

template <>
struct LuaValue<bool> {
    static void push(lua_State* L, bool v) { lua_pushboolean(L, v); }
};

template <>
struct LuaValue<char> {
    static void check(lua_State* L, char* out, int index);
};

// The pointer refers to the script's string: valid while that string lives.
template <>
struct LuaValue<const char*> {
    static void check(lua_State* L, const char** out, int index) { *out = zs::check_lstring(L, index); }
    static void push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
};

// A string or a number; the previous string is released and replaced by a
// heap copy. Anything else raises an error and keeps the previous string.
template <>
struct LuaValue<LString*> {
    static void check(lua_State* L, LString** out, int index);
    static void push(lua_State* L, const LString* v) {
        if (v)
            lua_pushlstring(L, v->chars(), v->length);
        else
            lua_pushnil(L);
    }
};

template <>
struct LuaValue<Vector_> {
    static void check(lua_State* L, Vector_* out, int index) { LCcheck_vector(L, index, out); }
    static void push(lua_State* L, const Vector_& v) { LCpush_vector(L, &v); }
};

template <>
struct LuaValue<Rect_> {
    static void check(lua_State* L, Rect_* out, int index);
    static void push(lua_State* L, const Rect_& v);
};

template <>
struct LuaValue<Color> {
    static void check(lua_State* L, Color* out, int index);
    static void push(lua_State* L, const Color& v);
};

// A class name; unknown names raise "`%s' does not name a registered type".
template <>
struct LuaValue<TypeInfo*> {
    static void check(lua_State* L, TypeInfo** out, int index);
};

// Pointers to reflected classes.
template <class T>
struct LuaValue<T*, std::enable_if_t<std::is_base_of_v<Object, T>>> {
    static void check(lua_State* L, T** out, int index) { *out = LCcheck_object_of<T>(L, index); }
    static void push(lua_State* L, T* v) { LCpush_lut(L, const_cast<std::remove_cv_t<T>*>(v)); }
};

// Light userdata for opaque engine records (Sound*, SpriteAtlas_*). A light
// userdata can hold any address, so one coming back from a script is
// accepted only when `IsLive` knows it as a record the engine handed out
// and still keeps; nil gives null (the callee decides what no record means);
// a light userdata the engine does not know raises "not a <Kind::name> this
// game loaded", any other value "<Kind::name> expected, got <type>". A type
// opts in
// beside itself:
//     struct SoundKind { static constexpr const char* name = "sound"; };
//     template <> struct LuaValue<Sound*> : LuaLightUserdata<Sound, sound_is_live, SoundKind> {};
template <class T, bool (*IsLive)(const void*), class Kind>
struct LuaLightUserdata {
    static void check(lua_State* L, T** out, int index) {
        if (lua_isnoneornil(L, index)) {
            *out = nullptr;
            return;
        }
        if (lua_type(L, index) != LUA_TLIGHTUSERDATA) zs::type_error(L, index, Kind::name);
        void* p = lua_touserdata(L, index);
        if (!IsLive(p)) {
            char message[96];
            snprintf(message, sizeof message, "not a %s this game loaded", Kind::name);
            zs::arg_error(L, index, message);
        }
        *out = static_cast<T*>(p);
    }
    // No record reads as nil.
    static void push(lua_State* L, T* v) {
        if (v)
            lua_pushlightuserdata(L, v);
        else
            lua_pushnil(L);
    }
};

// ---- method arguments ------------------------------------------------------

// How a parameter of type A is held while a call is prepared (and inside a
// deferred call record) and how it is passed. Values are held as values;
// a pointer to a value type (const Vector_*) is held as the value and passed
// by address.
template <class A, class Enable = void>
struct LuaArg {
    using Storage = std::remove_cv_t<std::remove_reference_t<A>>;
    static void check(lua_State* L, Storage* s, int index) { LuaValue<Storage>::check(L, s, index); }
    static Storage& pass(Storage& s) { return s; }
    static void store(Storage& s, const Storage& a) { s = a; }
};

template <class P>
struct LuaArg<P*, std::enable_if_t<!has_lua_value<P*>::value && !std::is_same_v<std::remove_cv_t<P>, char> &&
                                   has_lua_value<std::remove_cv_t<P>>::value>> {
    using Storage = std::remove_cv_t<P>;
    static void check(lua_State* L, Storage* s, int index) { LuaValue<Storage>::check(L, s, index); }
    static P* pass(Storage& s) { return &s; }
    static void store(Storage& s, const P* a) { s = *a; }
};
