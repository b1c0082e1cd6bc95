// Counting heap allocations while a test says so: replacements of the
// global allocation functions that count every C++ allocation made while
// `alloc_counting` is set, and a script allocator that wraps a state's own
// and counts the blocks it makes or grows.
//
// The replacements are definitions of the global operators: include this
// header from exactly one source file of a test binary.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

#include "lua.hpp"

// The replacements below pair malloc with free, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

inline std::atomic<bool> alloc_counting{false};
inline std::atomic<long> cxx_allocations{0};

void* operator new(std::size_t n) {
    if (alloc_counting) ++cxx_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
// The GL driver's code generator allocates with the nothrow forms and frees
// with the plain ones: they must come from the same heap.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    if (alloc_counting) ++cxx_allocations;
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

// Installed on a state for the lifetime of the object; counts, while
// `alloc_counting` is set, every new block and every block that grows.
class CountingLuaAlloc {
public:
    long allocations = 0;

    explicit CountingLuaAlloc(lua_State* L) : L_(L) {
        inner_ = lua_getallocf(L, &inner_ud_);
        lua_setallocf(L, &CountingLuaAlloc::alloc, this);
    }
    ~CountingLuaAlloc() { lua_setallocf(L_, inner_, inner_ud_); }
    CountingLuaAlloc(const CountingLuaAlloc&) = delete;
    CountingLuaAlloc& operator=(const CountingLuaAlloc&) = delete;

private:
    lua_State* L_;
    lua_Alloc inner_;
    void* inner_ud_;

    static void* alloc(void* ud, void* ptr, size_t osize, size_t nsize) {
        auto* self = static_cast<CountingLuaAlloc*>(ud);
        if (alloc_counting && nsize > 0 && (!ptr || nsize > osize)) ++self->allocations;
        return self->inner_(self->inner_ud_, ptr, osize, nsize);
    }
};
