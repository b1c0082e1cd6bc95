// The engine's heap-free building blocks for hot paths:
//   StackAllocator_  linear arena; allocations are 8-byte multiples from base
//   FixedAllocator   locked pool of equal blocks; LIFO reuse; never grows
//   CircularBuffer_  byte ring; `full` tells a full ring from an empty one
//   StackAllocatorAdapter<T>  std allocator over an arena (deallocate is a no-op)
// Exhaustion of an arena or a pool is fatal ("stack_allocator %s failed",
// "fixed_allocator %s failed").
#pragma once

#include <cstddef>
#include <new>

#include "core/listlib.h"

struct SDL_mutex;

struct StackAllocator_ {
    const char* name;   // not copied
    int last_used;      // bytes in use at the last freeall
    DLLNode_ node;      // link for lists of arenas
    char* top;          // next free byte
    char* base;         // first byte of the arena
    char* end;          // one past the last byte
};

StackAllocator_* stack_allocator_make(unsigned size, const char* name);
void* stack_allocator_alloc(StackAllocator_* s, unsigned n);
void stack_allocator_freeall(StackAllocator_* s);
void stack_allocator_release(StackAllocator_* s);

// Recover an arena from its list node.
inline StackAllocator_* stack_allocator_from_node(DLLNode_* node) {
    return reinterpret_cast<StackAllocator_*>(reinterpret_cast<char*>(node) -
                                              offsetof(StackAllocator_, node));
}

class FixedAllocator {
public:
    const char* name;
    int in_use = 0;
    int peak = 0;
    SDL_mutex* mutex;
    unsigned stride;
    void* free_list;

    FixedAllocator(unsigned block_size, unsigned count, const char* name);
    ~FixedAllocator();  // returns the slab and the mutex; no block may be used after
    FixedAllocator(const FixedAllocator&) = delete;
    FixedAllocator& operator=(const FixedAllocator&) = delete;
    void* alloc();
    void free(void* block);

private:
    char* slab_;
};

struct CircularBuffer_ {
    int read;
    int write;
    int size;
    bool full;
    char* data;
};

CircularBuffer_* circularbuffer_make(unsigned size);
void circularbuffer_free(CircularBuffer_* b);
int circularbuffer_bytes_readable(const CircularBuffer_* b);
int circularbuffer_bytes_writable(const CircularBuffer_* b);
void circularbuffer_read_buffers(CircularBuffer_* b, char** region1, int* length1, char** region2,
                                 int* length2, int max);
void circularbuffer_write_buffers(CircularBuffer_* b, char** region1, int* length1, char** region2,
                                  int* length2, int max);
bool circularbuffer_read(CircularBuffer_* b, char* target, int len);
bool circularbuffer_insert(CircularBuffer_* b, const char* bytes, int len);
int circularbuffer_add(const CircularBuffer_* b, int a, int c);
int circularbuffer_distance(const CircularBuffer_* b, int a, int c);

template <typename T>
class StackAllocatorAdapter {
public:
    using value_type = T;
    StackAllocator_* arena;

    explicit StackAllocatorAdapter(StackAllocator_* a) noexcept : arena(a) {}
    template <typename U>
    StackAllocatorAdapter(const StackAllocatorAdapter<U>& other) noexcept : arena(other.arena) {}

    T* allocate(std::size_t n) {
        return static_cast<T*>(stack_allocator_alloc(arena, static_cast<unsigned>(n * sizeof(T))));
    }
    void deallocate(T*, std::size_t) noexcept {}
    std::size_t max_size() const noexcept {
        return static_cast<std::size_t>(arena->end - arena->top) / sizeof(T);
    }
    template <typename U>
    bool operator==(const StackAllocatorAdapter<U>& o) const noexcept { return arena == o.arena; }
    template <typename U>
    bool operator!=(const StackAllocatorAdapter<U>& o) const noexcept { return arena != o.arena; }
};
