// Script subclassing: metaclass objects, overrides and spawned instances.
//
// How a class declares an overridable operation. The operation is a
// virtual member function returning void; beside the class, in its header,
// list it with its slot number and parameter types:
//
//     ZOVERRIDES(Component, Object)           // the class and its parent
//         ZOVERRIDE0(6, init)
//         ZOVERRIDE1(7, update, float)
//         ZOVERRIDE0(8, messages_received)
//         ZOVERRIDE1(9, render, Camera*)
//     ZOVERRIDES_END
//
// and declare the method in the class's surface as usual (ZMETHOD(update) in
// the .cpp); its record picks up the slot from this list, so the same
// number is never written twice. A method without such an entry has slot -1
// and overriding it stops the program with "%s is not virtual".
// Classes below Component need nothing: their spawned instances inherit the
// interception. Use the macros at global scope, for classes of the global
// namespace.
//
// How it works, in standard C++: for each class C with metaclass support,
// Spawned<C> is a class template derived from C. Its innermost layer,
// SpawnBase<C>, holds a counted reference on the metaclass object it came
// from; over it sits one ScriptOverrides layer for every ancestor of C that
// listed overridable operations. Each layer overrides those operations: at
// call time it looks at the metaclass object's override table and calls the
// script function found at the operation's slot, or else the class's own
// operation. So an override installed after a spawn reaches every instance
// spawned before it, and each metaclass object has its own table.
#pragma once

#include <type_traits>
#include <vector>

#include "core/object.h"
#include "core/ref.h"
#include "core/typeinfo.h"
#include "lua.hpp"
#include "script/value.h"

class MetaclassObject : public Object {
public:
    // The main thread of the script state that asked for this object: a
    // coroutine may be collected, the main thread lives as long as the state.
    lua_State* state = nullptr;
    // Registry references of override functions, by slot; 0 where none.
    std::vector<long> overrides;

    // Base-class form; classes get theirs from MCO<C>.
    explicit MetaclassObject(lua_State* L = nullptr, const TypeInfo* type = nullptr);

    TypeInfo* typeinfo() const override;
    // Install the script function `ref` for the virtual operation `name`.
    virtual void override(const char* name, long ref);
    // A new instance of the class, built from its owner `arg`; a script
    // error when `arg` is not of the class's owner type.
    virtual Object* spawn(Object* arg);

    long override_ref(int slot) const {
        return slot >= 0 && static_cast<size_t>(slot) < overrides.size() ? overrides[slot] : 0;
    }

    static TypeInfo Type;

protected:
    // The override algorithm, against the class record `type`.
    void install_override(const TypeInfo& type, const char* name, long ref);
};

// The innermost layer of a spawned instance: the class itself plus the
// counted reference on its metaclass object, dropped when the instance goes.
template <class C>
class SpawnBase : public C {
    using OwnerPtr = typename C::Owner*;

public:
    // Built like C itself: from its owner, or from nothing for a class
    // whose owner may be any object.
    SpawnBase(OwnerPtr owner, MetaclassObject* m)
        : SpawnBase(owner, m, std::is_constructible<C, OwnerPtr>{}) {}
    MetaclassObject* zs_metaclass() const { return zs_metaclass_.get(); }

private:
    SpawnBase(OwnerPtr owner, MetaclassObject* m, std::true_type) : C(owner), zs_metaclass_(m) {}
    SpawnBase(OwnerPtr, MetaclassObject* m, std::false_type) : C(), zs_metaclass_(m) {}
    Ref<MetaclassObject> zs_metaclass_;
};

// One layer of interceptions for the class L; specialised by ZOVERRIDES.
template <class L, class Base>
class ScriptOverrides;

// Names the nearest ancestor with a layer and that ancestor's parent.
template <class L, class Parent>
struct ScriptLayerTag {
    using Layer = L;
    using ParentClass = Parent;
};
// Overload resolution on a C* picks the most derived class with a layer.
ScriptLayerTag<void, void> zs_layer_of(const Object*);

// Run a script override if one is installed at `slot`: push the function
// and the arguments and call it, protected, with no result, on the thread
// of the script call that led here (so that its error reaches that
// script's pcall), or on the main thread when engine code runs on its own.
// An error comes back as a ScriptError that unwinds the engine frames
// between here and the script (or the game's protected update).
// False when there is none, so the caller runs the class's own operation.
template <class... A>
bool zs_call_override(MetaclassObject* m, int slot, const A&... args) {
    long ref = m->override_ref(slot);
    if (!ref) return false;
    lua_State* L = zs_calling_thread();
    if (!L) L = m->state;
    lua_checkstack(L, static_cast<int>(sizeof...(A)) + 2);
    lua_rawgeti(L, LUA_REGISTRYINDEX, static_cast<int>(ref));
    (LuaValue<std::remove_cv_t<A>>::push(L, args), ...);
    zs::call_protected(L, static_cast<int>(sizeof...(A)), 0);
    return true;
}

#define ZOVERRIDES(C, P)                           \
    ScriptLayerTag<C, P> zs_layer_of(const C*);    \
    template <class Base>                          \
    class ScriptOverrides<C, Base> : public Base { \
    public:                                        \
        using Base::Base;

#define ZOVERRIDE0(SLOT, NAME)                                           \
    static constexpr int zslot_##NAME = SLOT;                            \
    void NAME() override {                                               \
        if (!zs_call_override(this->zs_metaclass(), SLOT)) Base::NAME(); \
    }
#define ZOVERRIDE1(SLOT, NAME, A1)                                             \
    static constexpr int zslot_##NAME = SLOT;                                  \
    void NAME(A1 a1) override {                                                \
        if (!zs_call_override(this->zs_metaclass(), SLOT, a1)) Base::NAME(a1); \
    }
#define ZOVERRIDE2(SLOT, NAME, A1, A2)                                                 \
    static constexpr int zslot_##NAME = SLOT;                                          \
    void NAME(A1 a1, A2 a2) override {                                                 \
        if (!zs_call_override(this->zs_metaclass(), SLOT, a1, a2)) Base::NAME(a1, a2); \
    }

#define ZOVERRIDES_END \
    }                  \
    ;

namespace zs {

template <class Start, class Base, class Tag = decltype(zs_layer_of(static_cast<Start*>(nullptr)))>
struct Layers {
    using type = ScriptOverrides<typename Tag::Layer, typename Layers<typename Tag::ParentClass, Base>::type>;
};
template <class Start, class Base>
struct Layers<Start, Base, ScriptLayerTag<void, void>> {
    using type = Base;
};

// The class of a spawned instance of C.
template <class C>
class Spawned final : public Layers<C, SpawnBase<C>>::type {
    using Base = typename Layers<C, SpawnBase<C>>::type;

public:
    using Base::Base;
};

// The slot a class's layers give an operation, or -1. `probe` names the
// slot constant of the operation (see ZS_SLOT_OF in script/ooc.h).
template <class C, class Probe>
constexpr int slot_of(Probe probe) {
    if constexpr (std::is_invocable_v<Probe, Spawned<C>*>)
        return probe(static_cast<Spawned<C>*>(nullptr));
    else
        return -1;
}

// Classes that only engine code builds, and abstract ones, cannot be spawned.
template <class C>
constexpr bool spawnable =
    !std::is_abstract_v<C> && !std::is_same_v<typename C::Owner, NoOwner> &&
    (std::is_constructible_v<C, typename C::Owner*> ||
     (std::is_same_v<typename C::Owner, Object> && std::is_default_constructible_v<C>)) &&
    std::has_virtual_destructor_v<C>;

}  // namespace zs

// The metaclass object of class C. Every metaclass object answers
// MetaclassObject::Type, whatever its class.
template <class C>
class MCO final : public MetaclassObject {
public:
    explicit MCO(lua_State* L) : MetaclassObject(L, &C::Type) {}
    void override(const char* name, long ref) override { install_override(C::Type, name, ref); }
    Object* spawn(Object* arg) override {
        C::Type.check_owner(arg);
        return new zs::Spawned<C>(static_cast<typename C::Owner*>(arg), this);
    }
    static MetaclassObject* make(lua_State* L) { return new MCO<C>(L); }
};
