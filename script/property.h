// The two property families. Both convert by the value type's LuaValue:
//
//   PropertyTypeImpl<&C::field>              a data member, copied in and out
//   PropertyMethodImpl<&C::get, &C::set>     a getter and a setter; the setter
//                                            runs on every store
//
// A script store reads the current value into a temporary, converts the
// script value into that temporary (which releases what the old value holds
// only once the new one is good), then stores the temporary. A conversion
// that fails raises its script error before the store, so the property and
// anything it refers to stay as they were.
#pragma once

#include <cstring>
#include <type_traits>

#include "core/typeinfo.h"
#include "script/script_type.h"
#include "script/value.h"

namespace zs {

template <class M>
struct MemberData;
template <class C, class T>
struct MemberData<T C::*> {
    using Class = C;
    using Type = T;
};

template <auto Field>
class PropertyTypeImpl final : public PropertyInfo {
    using C = typename MemberData<decltype(Field)>::Class;
    using T = typename MemberData<decltype(Field)>::Type;
    static_assert(std::is_trivially_copyable_v<T>, "property values are copied as bytes");

public:
    PropertyTypeImpl(TypeInfo* owner, const char* name, const char* description = "")
        : PropertyInfo(owner, name, static_cast<unsigned>(sizeof(T))) {
        doc = description;
    }
    const char* value_type() const override { return script_type<T>(); }

    void set_value(Object* obj, void* buffer) const override { memcpy(&field(obj), buffer, sizeof(T)); }
    void get_value(Object* obj, void* buffer) const override { memcpy(buffer, &field(obj), sizeof(T)); }
    void LCset_value(Object* obj, lua_State* L, int index) const override {
        T value = field(obj);
        LuaValue<T>::check(L, &value, index);
        field(obj) = value;
    }
    void LCpush_value(Object* obj, lua_State* L) const override { LuaValue<T>::push(L, field(obj)); }

private:
    static T& field(Object* obj) { return static_cast<C*>(obj)->*Field; }
};

// Getters return the value (`Vector_ pos() const`) or fill an out-pointer
// (`void pos(Vector_* out) const`); setters take the value, a const
// reference or a pointer to it.
template <class G>
struct Getter;
template <class C, class R>
struct Getter<R (C::*)()> {
    using Class = C;
    using Type = std::remove_cv_t<std::remove_reference_t<R>>;
    template <auto G>
    static void get(C* obj, Type* out) {
        *out = (obj->*G)();
    }
};
template <class C, class R>
struct Getter<R (C::*)() const> : Getter<R (C::*)()> {};
template <class C, class T>
struct Getter<void (C::*)(T*)> {
    using Class = C;
    using Type = T;
    template <auto G>
    static void get(C* obj, Type* out) {
        (obj->*G)(out);
    }
};
template <class C, class T>
struct Getter<void (C::*)(T*) const> : Getter<void (C::*)(T*)> {};

template <class S>
struct Setter;
template <class C, class P>
struct Setter<void (C::*)(P)> {
    using Class = C;
    template <auto S, class T>
    static void set(C* obj, T& value) {
        if constexpr (std::is_pointer_v<P> && !std::is_pointer_v<T>)
            (obj->*S)(&value);
        else
            (obj->*S)(value);
    }
};

template <auto G, auto S>
class PropertyMethodImpl final : public PropertyInfo {
    using Get = Getter<decltype(G)>;
    using Set = Setter<decltype(S)>;
    using T = typename Get::Type;
    static_assert(std::is_trivially_copyable_v<T>, "property values are copied as bytes");

public:
    PropertyMethodImpl(TypeInfo* owner, const char* name, const char* description = "")
        : PropertyInfo(owner, name, static_cast<unsigned>(sizeof(T))) {
        doc = description;
    }
    const char* value_type() const override { return script_type<T>(); }

    void set_value(Object* obj, void* buffer) const override {
        T value;
        memcpy(&value, buffer, sizeof(T));
        Set::template set<S>(setter_object(obj), value);
    }
    void get_value(Object* obj, void* buffer) const override {
        T value = read(obj);
        memcpy(buffer, &value, sizeof(T));
    }
    void LCset_value(Object* obj, lua_State* L, int index) const override {
        T value = read(obj);
        LuaValue<T>::check(L, &value, index);
        Set::template set<S>(setter_object(obj), value);
    }
    void LCpush_value(Object* obj, lua_State* L) const override {
        T value = read(obj);
        LuaValue<T>::push(L, value);
    }

private:
    static T read(Object* obj) {
        T value{};
        Get::template get<G>(static_cast<typename Get::Class*>(obj), &value);
        return value;
    }
    static typename Set::Class* setter_object(Object* obj) { return static_cast<typename Set::Class*>(obj); }
};

}  // namespace zs
