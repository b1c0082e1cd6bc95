// Script-callable methods. One template, LCLASS<&C::method, kind>, makes the
// method record of any member function: it checks the object and converts
// the arguments by their types (LuaValue, LuaArg), calls, and pushes the
// result by its type. Three kinds:
//
//   Immediate   the call happens at once; results are pushed.
//   Raw         the member takes (lua_State*, int self_index), reads its own
//               arguments from self_index + 1 and returns its result count.
//   FrameBound  the arguments are checked at once and stored in a deferred
//               call record (FLCLASS<&C::method>) allocated from the render
//               frame's arena; a VoidFunctionRenderable carrying it is queued
//               on the renderer, which makes the call in command order.
//
// Every argument is converted before anything else happens, so a bad
// argument raises its script error with the method uncalled and, for a
// frame-bound method, nothing allocated and nothing queued.
//
// Engine code defers a call the same way: zs::defer<&C::method>(obj, args...).
#pragma once

#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

#include "core/fail.h"
#include "core/renderer.h"
#include "core/typeinfo.h"
#include "script/script_type.h"
#include "script/value.h"

// A deferred call: an object, a method and its converted arguments.
// Records live in a frame arena and are never destroyed one by one.
class VoidFunction {
public:
    virtual void invoke() = 0;

protected:
    ~VoidFunction() = default;
};

// The renderable that carries a deferred call through the command queue;
// drawing it makes the call (the data pointer is ignored).
class VoidFunctionRenderable : public Renderable {
public:
    VoidFunction* function = nullptr;

    // Scripts may make an empty one, which draws nothing.
    VoidFunctionRenderable() = default;
    explicit VoidFunctionRenderable(VoidFunction* f) : function(f) {}
    void render(void*) override {
        if (function) function->invoke();
    }

    TypeInfo* typeinfo() const override;
    static TypeInfo Type;
    static Object* CreateInstance(Object* owner);
};

namespace zs {

enum class MethodKind { Immediate, Raw, FrameBound };

// What a member function pointer type is made of.
template <class M>
struct MemberFn;
#define ZS_MEMBER_FN(QUALIFIERS)                 \
    template <class C, class R, class... A>      \
    struct MemberFn<R (C::*)(A...) QUALIFIERS> { \
        using Class = C;                         \
        using Result = R;                        \
        using Args = std::tuple<A...>;           \
    };
ZS_MEMBER_FN()
ZS_MEMBER_FN(const)
ZS_MEMBER_FN(noexcept)
ZS_MEMBER_FN(const noexcept)
#undef ZS_MEMBER_FN

template <auto M>
using ClassOf = typename MemberFn<decltype(M)>::Class;

// Frame arena memory for a record. A script caller (L non-null) with no
// frame open gets a script error; engine code gets a fatal stop.
void* frame_memory(lua_State* L, unsigned size);
// Wrap the record in a VoidFunctionRenderable and queue it on the renderer.
void enqueue_call(lua_State* L, VoidFunction* record);

// The error of a method called without its object at `index`: most often a
// call written with '.' for ':', and the message says so.
[[noreturn]] void self_error(lua_State* L, int index, const char* method, const TypeInfo& type);

// The object a method is called on: the object checks for C, and nil or a
// missing object is a script error rather than a null call.
template <class C>
C* check_self(lua_State* L, int index, const char* method) {
    C* self = nullptr;
    try {
        LuaValue<C*>::check(L, &self, index);
    } catch (const zs::ArgumentError&) {
        if (lua_type(L, index) != LUA_TUSERDATA) self_error(L, index, method, C::Type);
        throw;
    }
    if (!self) self_error(L, index, method, C::Type);
    return self;
}

template <auto M, class Args = typename MemberFn<decltype(M)>::Args>
class FLCLASS;

template <auto M, class... A>
class FLCLASS<M, std::tuple<A...>> final : public VoidFunction {
public:
    using C = ClassOf<M>;
    using Storage = std::tuple<typename LuaArg<A>::Storage...>;
    static_assert(std::is_trivially_destructible_v<Storage>,
                  "deferred call arguments live in a frame arena and are never destroyed");

    C* object;
    Storage args;

    FLCLASS(C* o, const Storage& a) : object(o), args(a) {}
    void invoke() override {
        std::apply([this](auto&... s) { (object->*M)(LuaArg<A>::pass(s)...); }, args);
    }

    // Convert the script arguments that follow the object at `self`.
    template <std::size_t... I>
    static void check_args(lua_State* L, int self, Storage& s, std::index_sequence<I...>) {
        (void)L, (void)self, (void)s;  // unused when the method takes no argument
        (LuaArg<A>::check(L, &std::get<I>(s), self + 1 + static_cast<int>(I)), ...);
    }
    static void check_args(lua_State* L, int self, Storage& s) {
        check_args(L, self, s, std::index_sequence_for<A...>{});
    }
    // Hold engine values the way the record stores them.
    static Storage store(const A&... a) {
        Storage s{};
        store_each(s, std::index_sequence_for<A...>{}, a...);
        return s;
    }

private:
    template <std::size_t... I>
    static void store_each(Storage& s, std::index_sequence<I...>, const A&... a) {
        (LuaArg<A>::store(std::get<I>(s), a), ...);
    }
};

// A deferred call record built from engine values, in the current frame.
template <auto M, class... T>
FLCLASS<M>* framebind(ClassOf<M>* obj, T&&... args) {
    using Record = FLCLASS<M>;
    void* memory = frame_memory(nullptr, sizeof(Record));
    return new (memory) Record(obj, Record::store(std::forward<T>(args)...));
}

// Build the record and queue it: the call runs in render-command order.
template <auto M, class... T>
void defer(ClassOf<M>* obj, T&&... args) {
    enqueue_call(nullptr, framebind<M>(obj, std::forward<T>(args)...));
}

template <auto M, MethodKind K, class Args = typename MemberFn<decltype(M)>::Args>
class LCLASS;

template <auto M, MethodKind K, class... A>
class LCLASS<M, K, std::tuple<A...>> final : public MethodInfo {
public:
    using C = ClassOf<M>;
    using R = typename MemberFn<decltype(M)>::Result;

    LCLASS(TypeInfo* owner, const char* name, int virtual_slot, const char* description = "")
        : MethodInfo(owner, name) {
        slot = K == MethodKind::Raw ? -1 : virtual_slot;
        doc = description;
    }

    unsigned arg_count() const override {
        return K == MethodKind::Raw ? 0u : static_cast<unsigned>(sizeof...(A));
    }
    const char* arg_type(unsigned i) const override {
        if constexpr (K == MethodKind::Raw || sizeof...(A) == 0) {
            (void)i;
            return "?";
        } else {
            const char* types[] = {script_type<typename LuaArg<A>::Storage>()...};
            return i < sizeof...(A) ? types[i] : "?";
        }
    }
    const char* result_type() const override {
        if constexpr (K == MethodKind::Raw || std::is_void_v<R>)
            return nullptr;
        else
            return script_type<std::remove_cv_t<std::remove_reference_t<R>>>();
    }
    bool raw() const override { return K == MethodKind::Raw; }
    bool frame_bound() const override { return K == MethodKind::FrameBound; }

    int LCinvoke(lua_State* L, int self_index) const override {
        if constexpr (K == MethodKind::Raw) {
            C* self = check_self<C>(L, self_index, name_);
            return (self->*M)(L, self_index);
        } else if constexpr (K == MethodKind::FrameBound) {
            enqueue_call(L, build_record(L, self_index));
            return 0;
        } else {
            C* self = check_self<C>(L, self_index, name_);
            typename FLCLASS<M>::Storage args{};
            FLCLASS<M>::check_args(L, self_index, args);
            auto call = [self](auto&... s) -> decltype(auto) { return (self->*M)(LuaArg<A>::pass(s)...); };
            if constexpr (std::is_void_v<R>) {
                std::apply(call, args);
                return 0;
            } else {
                decltype(auto) result = std::apply(call, args);
                LuaValue<std::remove_cv_t<std::remove_reference_t<R>>>::push(L, result);
                return 1;
            }
        }
    }

    VoidFunction* LCframebind(lua_State* L, int self_index) const override {
        if constexpr (K == MethodKind::Raw) {
            fail_exit("LCframebind not supported");
        } else {
            return build_record(L, self_index);
        }
    }

    void* vtable_lua_override() const override {
        if constexpr (K == MethodKind::Raw) fail_exit("vtable_lua_override not supported");
        return nullptr;
    }

    // Engine-side deferral through the method record.
    static VoidFunction* framebind(C* obj, A... args) {
        if constexpr (K == MethodKind::Raw) {
            fail_exit("LCframebind not supported");
        } else if constexpr (K == MethodKind::Immediate) {
            fail_exit("framebind not supported");
        } else {
            return zs::framebind<M>(obj, args...);
        }
    }

private:
    FLCLASS<M>* build_record(lua_State* L, int self_index) const {
        using Record = FLCLASS<M>;
        C* self = check_self<C>(L, self_index, name_);
        typename Record::Storage args{};
        Record::check_args(L, self_index, args);
        // Everything is converted: only now is frame memory taken.
        return new (frame_memory(L, sizeof(Record))) Record(self, args);
    }
};

}  // namespace zs
