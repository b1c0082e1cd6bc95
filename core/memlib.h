// The engine's building blocks for hot paths, which reach the heap only to grow:
//   StackAllocator_  linear arena; allocations are 8-byte multiples, bumped
//                    from a block; a full block chains on a further block,
//                    and freeall keeps every block for the next round
//                    (unless use has long stayed far below them)
//   FixedAllocator   locked pool of equal blocks; LIFO reuse; an empty pool
//                    carves a further slab; blocks never move or go back
//   CircularBuffer   byte ring; `full` tells a full ring from an empty one
//   StackAllocatorAdapter<T>  std allocator over an arena (deallocate is a no-op)
// Once an arena or a pool has grown to what its owner uses at the most, it
// no longer touches the heap. Only a heap that refuses to grow them is fatal
// ("stack_allocator %s failed", "fixed_allocator %s failed").
#pragma once

#include <cstddef>
#include <new>

#include "core/listlib.h"

struct SDL_mutex;

// One block of an arena; its bytes are [base, end). The first block sits in
// the arena's own heap block, right after the header; further ones are
// separate heap blocks, each with this record in front.
struct StackAllocatorBlock {
    StackAllocatorBlock* next;  // the block used after this one, or null
    char* base;
    char* end;
};

// top, base and end describe the block in use: allocation is a bounds test
// and a pointer bump, as in a single-block arena. Memory handed out stays
// where it is until the next freeall.
struct StackAllocator_ {
    const char* name;              // not copied
    int last_used;                 // bytes in use at the last freeall, over every block
    DLLNode_ node;                 // link for lists of arenas
    char* top;                     // next free byte of the block in use
    char* base;                    // first byte of the block in use
    char* end;                     // one past the last byte of the block in use
    StackAllocatorBlock first;     // the block made with the arena
    StackAllocatorBlock* current;  // the block in use
    size_t used_before;            // bytes handed out from blocks before `current`
    size_t recent_peak;            // the most any round used since the last trim check
    unsigned rounds;               // freealls since the last trim check
};

// An arena whose first block holds `size` bytes.
StackAllocator_* stack_allocator_make(unsigned size, const char* name);
// n bytes rounded up to 8, 8-aligned, not cleared. When the block in use
// cannot hold them, the next block does: a kept one, or a new one as large
// as all the others together (so a growing arena doubles), but adding at
// most 64 MiB at a time unless the request itself is larger.
void* stack_allocator_alloc(StackAllocator_* s, unsigned n);
// Everything handed out becomes invalid; allocation restarts at the first
// block, and the further blocks stay for later rounds. An arena that one
// round grew far past what it has used since (more than 4 times the most
// any of its last 64 rounds used, and more than 16 MiB) gives its further
// blocks back to the heap: a spike does not keep its memory for good,
// while steady use never triggers it.
void stack_allocator_freeall(StackAllocator_* s);
// Everything handed out becomes invalid, and every block but the first goes
// back to the heap: for an owner that knows its last round was an outlier.
void stack_allocator_trim(StackAllocator_* s);
// Frees the arena and every block it grew.
void stack_allocator_release(StackAllocator_* s);
// Bytes the arena holds over all its blocks.
size_t stack_allocator_capacity(const StackAllocator_* s);

// Recover an arena from its list node.
inline StackAllocator_* stack_allocator_from_node(DLLNode_* node) {
    return reinterpret_cast<StackAllocator_*>(reinterpret_cast<char*>(node) -
                                              offsetof(StackAllocator_, node));
}

// Blocks come from slabs of `count` blocks each. The first slab is made
// with the pool; when every block is in use, alloc carves a further slab.
// Slabs stay until the pool is destroyed, so a block never moves.
class FixedAllocator {
public:
    const char* name;
    int in_use = 0;  // blocks handed out
    int peak = 0;    // the most blocks ever handed out at once
    SDL_mutex* mutex;
    unsigned stride;   // block size rounded up to 8
    void* free_list;   // each free block's first word links to the next
    int capacity = 0;  // blocks carved so far, over every slab

    FixedAllocator(unsigned block_size, unsigned count, const char* name);
    ~FixedAllocator();  // returns the slabs and the mutex; no block may be used after
    FixedAllocator(const FixedAllocator&) = delete;
    FixedAllocator& operator=(const FixedAllocator&) = delete;
    void* alloc();
    void free(void* block);

private:
    unsigned count_;  // blocks per slab
    char* slabs_;     // the newest slab; each slab's first word links to the one before
    void add_slab();  // under the mutex
};

struct CircularBuffer {
    int read;
    int write;
    int size;
    bool full;
    char* data;
};

CircularBuffer* circularbuffer_make(unsigned size);
void circularbuffer_free(CircularBuffer* b);
int circularbuffer_bytes_readable(const CircularBuffer* b);
int circularbuffer_bytes_writable(const CircularBuffer* b);
void circularbuffer_read_buffers(CircularBuffer* b, char** region1, int* length1, char** region2,
                                 int* length2, int max);
void circularbuffer_write_buffers(CircularBuffer* b, char** region1, int* length1, char** region2,
                                  int* length2, int max);
bool circularbuffer_read(CircularBuffer* b, char* target, int len);
bool circularbuffer_insert(CircularBuffer* b, const char* bytes, int len);
int circularbuffer_add(const CircularBuffer* b, int a, int c);
int circularbuffer_distance(const CircularBuffer* b, int a, int c);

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
    // The arena grows, so the bound is what one allocation request can name.
    std::size_t max_size() const noexcept { return std::size_t(~0u) / sizeof(T); }
    template <typename U>
    bool operator==(const StackAllocatorAdapter<U>& o) const noexcept {
        return arena == o.arena;
    }
    template <typename U>
    bool operator!=(const StackAllocatorAdapter<U>& o) const noexcept {
        return arena != o.arena;
    }
};
