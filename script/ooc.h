// Declaring a class's script surface. In the class body (header):
//
//     class CTimer : public Component {
//         ZREFLECTED                      // Type, CreateInstance, typeinfo();
//         ...                             // leaves the access at public
//     };
//
// and beside the class, in its .cpp, one line per member:
//
//     ZCLASS(CTimer, Component, "Counts down and posts a message at zero.")
//         ZPROPERTY(time_remaining, "Milliseconds left.")   // type deduced
//         ZGETSET(pos, get_pos, set_pos, "...")   // getter and setter pair
//         ZMETHOD(start, "(ms) Starts ...")       // immediate method
//         ZFRAMEBOUND(clear, "...")               // deferred into the render frame
//         ZRAW(raycast, "(from: vector, to: vector) -> GO? ...")
//     ZCLASS_END                              // int raycast(lua_State*, int)
//
// The last argument of each is the one line the script reference (and the
// editor definitions) print for the name. Argument and property types come
// from the C++ types (script/script_type.h); a method's line may open with
// its arguments' names in parentheses, and a raw method's with their types
// and its results, since nothing else knows them.
//
// Value conversions are chosen by type (script/value.h); a method that one
// of the class's ancestors lists as overridable (script/metaclass.h) gets
// its slot automatically. Variants:
//
//     ZCLASS_OWN_FACTORY(C, P)     the class defines CreateInstance itself
//     ZSURFACE(C)                  add a surface to a class whose Type is
//                                  defined elsewhere (core classes); it is
//                                  registered on the first lookup
//     ZUNCOLLECTED                 script collection never destroys objects
//                                  of this class or its descendants
//     ZMADE_BY("`world:create_joint(...)`")   how scripts get one, where it
//                                  is not by name (the reference says so)
//     ZPROPERTY_NAMED("name", member)        script name differs from the member
//     ZMETHOD_NAMED("name", member, KIND)    KIND: Immediate, Raw or FrameBound
//     ZMETHOD_SIG(name, int(float) const)    pick one of overloaded members
//
// Every class is built from its owner (core/object.h): the class, or the
// nearest ancestor, says `using Owner = GO;` once, and its constructor
// takes a GO*. ZCLASS's factory and metaclass support use that constructor
// (a class whose owner is Object may take no argument instead); creation by
// name checks the owner first. Metaclass support needs a class that is not
// abstract.
//
// Surfaces register during static initialisation, in declaration order; the
// first record registered under a name wins. Use the macros at global scope.
#pragma once

#include <type_traits>

#include "core/object.h"
#include "core/typeinfo.h"
#include "script/binding.h"
#include "script/lstring.h"
#include "script/metaclass.h"
#include "script/method.h"
#include "script/property.h"
#include "script/value.h"

#define ZREFLECTED                       \
public:                                  \
    TypeInfo* typeinfo() const override; \
    static TypeInfo Type;                \
    static Object* CreateInstance(Object* owner);

namespace zs {

// Metaclass support for C, when C can be spawned.
template <class C>
void declare_class() {
    if constexpr (spawnable<C>) C::Type.set_metaclass_factory(&MCO<C>::make);
}

// The record of C's owner class; null when only engine code builds C.
template <class C>
constexpr const TypeInfo* owner_type() {
    using O = typename C::Owner;
    if constexpr (std::is_same_v<O, NoOwner>)
        return nullptr;
    else
        return &O::Type;
}

// A new C built from `owner`, which creation has checked against C's owner.
template <class C>
Object* construct(Object* owner) {
    using O = typename C::Owner;
    if constexpr (std::is_constructible_v<C, O*>)
        return new C(static_cast<O*>(owner));
    else
        return new C();
}

// Run a surface now, or once every static record exists.
inline bool schedule_surface(void (*registrar)(), bool deferred) {
    if (deferred)
        TypeRegistry::instance().defer(registrar);
    else
        registrar();
    return true;
}

template <class C, class F>
using member_ptr = F C::*;

}  // namespace zs

#define ZS_CAT2(a, b) a##b
#define ZS_CAT(a, b) ZS_CAT2(a, b)
#define ZS_UNIQUE(prefix) ZS_CAT(prefix, __LINE__)

// The optional description after a declaration's own arguments: "" when
// it is left out.
#define ZS_DOC(...) ("" __VA_ARGS__)

#define ZS_SURFACE_OPEN(C, DEFERRED, DOC)      \
    namespace {                                \
    namespace zs_surface_##C {                 \
        using Self = C;                        \
        constexpr bool zs_deferred = DEFERRED; \
        void zs_register() {                   \
            ::zs::declare_class<C>();          \
            C::Type.set_doc(DOC, __FILE__);

#define ZCLASS_END                                                                                 \
    }                                                                                              \
    [[maybe_unused]] const bool zs_registered = ::zs::schedule_surface(&zs_register, zs_deferred); \
    }                                                                                              \
    }

#define ZCLASS_OWN_FACTORY(C, P, ...)                                                     \
    TypeInfo C::Type(#C, &C::CreateInstance, sizeof(C), &P::Type, ::zs::owner_type<C>()); \
    TypeInfo* C::typeinfo() const { return &C::Type; }                                    \
    ZS_SURFACE_OPEN(C, false, ZS_DOC(__VA_ARGS__))

#define ZCLASS(C, P, ...)                                                                 \
    TypeInfo C::Type(#C, &C::CreateInstance, sizeof(C), &P::Type, ::zs::owner_type<C>()); \
    TypeInfo* C::typeinfo() const { return &C::Type; }                                    \
    Object* C::CreateInstance(Object* owner) { return ::zs::construct<C>(owner); }        \
    ZS_SURFACE_OPEN(C, false, ZS_DOC(__VA_ARGS__))

#define ZSURFACE(C, ...) ZS_SURFACE_OPEN(C, true, ZS_DOC(__VA_ARGS__))

#define ZUNCOLLECTED Self::Type.set_script_collected(false);
// How scripts get an object of the class when not by name, for the reference.
#define ZMADE_BY(TEXT) Self::Type.set_made_by(TEXT);

#define ZPROPERTY_NAMED(NAME, MEMBER, ...)                                                \
    static ::zs::PropertyTypeImpl<&Self::MEMBER> ZS_UNIQUE(zs_record_)(&Self::Type, NAME, \
                                                                       ZS_DOC(__VA_ARGS__));
#define ZPROPERTY(MEMBER, ...) ZPROPERTY_NAMED(#MEMBER, MEMBER, __VA_ARGS__)

#define ZGETSET(NAME, GETTER, SETTER, ...)                                               \
    static ::zs::PropertyMethodImpl<&Self::GETTER, &Self::SETTER> ZS_UNIQUE(zs_record_)( \
        &Self::Type, #NAME, ZS_DOC(__VA_ARGS__));

// The slot that the class's overridable-operation list gives NAME, or -1.
#define ZS_SLOT_OF(NAME)                                                                          \
    ::zs::slot_of<Self>(                                                                          \
        [](auto* zs_probe) -> decltype(std::remove_pointer_t<decltype(zs_probe)>::zslot_##NAME) { \
            return std::remove_pointer_t<decltype(zs_probe)>::zslot_##NAME;                       \
        })

#define ZS_METHOD(NAME_STR, SLOT_NAME, POINTER, KIND, DOC)                                            \
    static ::zs::LCLASS<POINTER, ::zs::MethodKind::KIND> ZS_UNIQUE(zs_record_)(&Self::Type, NAME_STR, \
                                                                               ZS_SLOT_OF(SLOT_NAME), DOC);

#define ZMETHOD(NAME, ...) ZS_METHOD(#NAME, NAME, &Self::NAME, Immediate, ZS_DOC(__VA_ARGS__))
#define ZFRAMEBOUND(NAME, ...) ZS_METHOD(#NAME, NAME, &Self::NAME, FrameBound, ZS_DOC(__VA_ARGS__))
#define ZRAW(NAME, ...) ZS_METHOD(#NAME, NAME, &Self::NAME, Raw, ZS_DOC(__VA_ARGS__))
#define ZMETHOD_NAMED(NAME_STR, MEMBER, KIND, ...) \
    ZS_METHOD(NAME_STR, MEMBER, &Self::MEMBER, KIND, ZS_DOC(__VA_ARGS__))
#define ZMETHOD_SIG(NAME, SIGNATURE, ...)                                                            \
    ZS_METHOD(#NAME, NAME, (static_cast<::zs::member_ptr<Self, SIGNATURE>>(&Self::NAME)), Immediate, \
              ZS_DOC(__VA_ARGS__))
