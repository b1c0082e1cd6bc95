// The names the script reference gives engine value types. Every type that
// crosses into scripts (script/value.h's LuaValue) has one, so a member's
// argument and property types are written from its C++ signature and can
// never disagree with it:
//
//   number, integer, boolean, string   Lua's own
//   vector                             a table {x, y} (an array of two numbers)
//   rect, color                        arrays of four numbers
//   classname                          a string naming a registered class
//   Camera, GO, ...                    an engine object of that class, or nil
//
// A value type declared elsewhere names itself beside its LuaValue:
//
//   template <> struct zs::ScriptType<Fixture> { static const char* name() { return "fixture"; } };
//
// Types without a name read "?", which the reference's test refuses.
#pragma once

#include <type_traits>

#include "core/color.h"
#include "core/object.h"
#include "core/rect.h"
#include "core/typeinfo.h"
#include "core/vector.h"

struct LString;

namespace zs {

template <class T, class Enable = void>
struct ScriptType {
    static const char* name() { return "?"; }
};

#define ZS_SCRIPT_TYPE(T, NAME)                    \
    template <>                                    \
    struct ScriptType<T> {                         \
        static const char* name() { return NAME; } \
    };

ZS_SCRIPT_TYPE(float, "number")
ZS_SCRIPT_TYPE(double, "number")
ZS_SCRIPT_TYPE(int, "integer")
ZS_SCRIPT_TYPE(long, "integer")
ZS_SCRIPT_TYPE(unsigned, "integer")
ZS_SCRIPT_TYPE(bool, "boolean")
ZS_SCRIPT_TYPE(char, "string")
ZS_SCRIPT_TYPE(const char*, "string")
ZS_SCRIPT_TYPE(LString*, "string")
ZS_SCRIPT_TYPE(Vector_, "vector")
ZS_SCRIPT_TYPE(Rect_, "rect")
ZS_SCRIPT_TYPE(Color, "color")
ZS_SCRIPT_TYPE(TypeInfo*, "classname")

template <class T, class = void>
struct is_complete : std::false_type {};
template <class T>
struct is_complete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

// Engine objects go by their class's script name. Pointers to records the
// scripts hold as opaque handles (sounds, atlases) name themselves.
template <class T>
struct ScriptType<T*> {
    static const char* name() {
        if constexpr (is_complete<T>::value && std::is_base_of_v<Object, T>)
            return std::remove_cv_t<T>::Type.name();
        else
            return "?";
    }
};

template <class T>
const char* script_type() {
    return ScriptType<std::remove_cv_t<T>>::name();
}

}  // namespace zs
