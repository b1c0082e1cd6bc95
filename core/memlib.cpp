// Arena, pool and ring. The arena and the pool go to the heap only to grow;
// what they grew stays theirs until they are released.
#include "core/memlib.h"

#include <SDL.h>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/fail.h"

namespace {

// Headers rounded so the bytes after them start 8-aligned.
constexpr size_t kArenaHeader = (sizeof(StackAllocator_) + 7) & ~size_t(7);
constexpr size_t kBlockHeader = (sizeof(StackAllocatorBlock) + 7) & ~size_t(7);
// A growing arena at least doubles, but never adds more than this at once
// beyond what the request itself needs.
constexpr size_t kMaxGrowth = size_t(64) << 20;
// A slab starts with the link to the slab before it; the blocks after it
// keep the alignment malloc gives.
constexpr size_t kSlabHeader = alignof(std::max_align_t);
// An arena looks back over this many rounds before it gives blocks back,
// and only when it holds more than kTrimAbove bytes and more than
// kTrimRatio times the most those rounds used.
constexpr unsigned kTrimRounds = 64;
constexpr size_t kTrimAbove = size_t(16) << 20;
constexpr size_t kTrimRatio = 4;

}  // namespace

// ---- arena ---------------------------------------------------------------

StackAllocator_* stack_allocator_make(unsigned size, const char* name) {
    char* memory = static_cast<char*>(malloc(kArenaHeader + size));
    if (!memory) fail_exit("stack_allocator %s failed", name);
    StackAllocator_* s = reinterpret_cast<StackAllocator_*>(memory);
    s->name = name;
    s->last_used = 0;
    s->node = DLLNode_{};
    s->first.next = nullptr;
    s->first.base = memory + kArenaHeader;
    s->first.end = s->first.base + size;
    s->current = &s->first;
    s->used_before = 0;
    s->base = s->top = s->first.base;
    s->end = s->first.end;
    s->recent_peak = 0;
    s->rounds = 0;
    return s;
}

size_t stack_allocator_capacity(const StackAllocator_* s) {
    size_t total = 0;
    for (const StackAllocatorBlock* b = &s->first; b; b = b->next) total += size_t(b->end - b->base);
    return total;
}

// Moves allocation to the block after the one in use, first putting a new
// block there when the kept one (if any) is too small for `rounded` bytes.
// The rest of the block left behind stays unused until the next freeall.
static void stack_allocator_next_block(StackAllocator_* s, size_t rounded) {
    StackAllocatorBlock* next = s->current->next;
    if (!next || size_t(next->end - next->base) < rounded) {
        size_t size = std::max(rounded, std::min(stack_allocator_capacity(s), kMaxGrowth));
        char* memory = static_cast<char*>(malloc(kBlockHeader + size));
        if (!memory) fail_exit("stack_allocator %s failed", s->name);
        StackAllocatorBlock* b = reinterpret_cast<StackAllocatorBlock*>(memory);
        b->base = memory + kBlockHeader;
        b->end = b->base + size;
        b->next = next;
        s->current->next = b;
        next = b;
    }
    s->used_before += size_t(s->top - s->base);
    s->current = next;
    s->base = s->top = next->base;
    s->end = next->end;
}

void* stack_allocator_alloc(StackAllocator_* s, unsigned n) {
    size_t rounded = (size_t(n) + 7) & ~size_t(7);
    if (rounded > size_t(s->end - s->top)) stack_allocator_next_block(s, rounded);
    char* p = s->top;
    s->top += rounded;
    return p;
}

void stack_allocator_freeall(StackAllocator_* s) {
    size_t used = s->used_before + size_t(s->top - s->base);
    s->last_used = int(std::min(used, size_t(INT_MAX)));
    s->current = &s->first;
    s->used_before = 0;
    s->base = s->top = s->first.base;
    s->end = s->first.end;
    s->recent_peak = std::max(s->recent_peak, used);
    if (++s->rounds < kTrimRounds) return;
    const size_t capacity = stack_allocator_capacity(s);
    if (capacity > kTrimAbove && capacity / kTrimRatio > s->recent_peak) stack_allocator_trim(s);
    s->rounds = 0;
    s->recent_peak = 0;
}

void stack_allocator_trim(StackAllocator_* s) {
    for (StackAllocatorBlock* b = s->first.next; b;) {
        StackAllocatorBlock* next = b->next;
        free(b);
        b = next;
    }
    s->first.next = nullptr;
    s->current = &s->first;
    s->used_before = 0;
    s->base = s->top = s->first.base;
    s->end = s->first.end;
}

void stack_allocator_release(StackAllocator_* s) {
    for (StackAllocatorBlock* b = s->first.next; b;) {
        StackAllocatorBlock* next = b->next;
        free(b);
        b = next;
    }
    free(s);
}

// ---- pool ----------------------------------------------------------------

FixedAllocator::FixedAllocator(unsigned block_size, unsigned count, const char* n)
    : name(n),
      mutex(SDL_CreateMutex()),
      stride((block_size + 7) & ~7u),
      free_list(nullptr),
      count_(count ? count : 1),
      slabs_(nullptr) {
    if (stride < sizeof(void*)) stride = sizeof(void*);
    add_slab();
}

void FixedAllocator::add_slab() {
    char* slab = static_cast<char*>(malloc(kSlabHeader + size_t(count_) * stride));
    if (!slab) fail_exit("fixed_allocator %s failed", name);
    *reinterpret_cast<char**>(slab) = slabs_;
    slabs_ = slab;
    // The free list starts at the last block of the slab and runs down to
    // the first (the list is empty whenever a slab is added).
    char* blocks = slab + kSlabHeader;
    for (unsigned i = 0; i < count_; ++i) {
        void* block = blocks + size_t(i) * stride;
        *static_cast<void**>(block) = free_list;
        free_list = block;
    }
    capacity += int(count_);
}

// The slabs go back to the heap only here: a pool that belongs to an object
// must not leak with it.
FixedAllocator::~FixedAllocator() {
    for (char* slab = slabs_; slab;) {
        char* before = *reinterpret_cast<char**>(slab);
        ::free(slab);
        slab = before;
    }
    SDL_DestroyMutex(mutex);
}

void* FixedAllocator::alloc() {
    SDL_LockMutex(mutex);
    if (!free_list) add_slab();
    void* block = free_list;
    free_list = *static_cast<void**>(block);
    if (++in_use > peak) peak = in_use;
    SDL_UnlockMutex(mutex);
    return block;
}

void FixedAllocator::free(void* block) {
    SDL_LockMutex(mutex);
    *static_cast<void**>(block) = free_list;
    free_list = block;
    --in_use;
    SDL_UnlockMutex(mutex);
}

// ---- ring ----------------------------------------------------------------

CircularBuffer* circularbuffer_make(unsigned size) {
    CircularBuffer* b = static_cast<CircularBuffer*>(malloc(sizeof(CircularBuffer)));
    b->read = b->write = 0;
    b->size = int(size);
    b->full = false;
    b->data = static_cast<char*>(malloc(size ? size : 1));
    return b;
}

void circularbuffer_free(CircularBuffer* b) {
    free(b->data);
    free(b);
}

int circularbuffer_bytes_readable(const CircularBuffer* b) {
    if (b->full) return b->size;
    if (b->read == b->write) return 0;
    if (b->read < b->write) return b->write - b->read;
    return b->write + b->size - b->read;
}

int circularbuffer_bytes_writable(const CircularBuffer* b) {
    if (b->full) return 0;
    if (b->write == b->read) return b->size;
    if (b->write < b->read) return b->read - b->write;
    return b->read + b->size - b->write;
}

static int min_int(int a, int c) { return a < c ? a : c; }

void circularbuffer_read_buffers(CircularBuffer* b, char** r1, int* l1, char** r2, int* l2, int max) {
    if (b->read < b->write) {
        *r1 = b->data + b->read;
        *l1 = b->write - b->read;
        *r2 = nullptr;
        *l2 = 0;
    } else if (b->full || b->read != b->write) {
        *r1 = b->data + b->read;
        *l1 = b->size - b->read;
        *r2 = b->data;
        *l2 = b->write;
    } else {
        *r1 = *r2 = nullptr;
        *l1 = *l2 = 0;
    }
    int k = min_int(max, *l1 + *l2);
    if (k < 0) k = 0;
    b->read = circularbuffer_add(b, b->read, k);
    if (k > 0) b->full = false;
}

void circularbuffer_write_buffers(CircularBuffer* b, char** r1, int* l1, char** r2, int* l2, int max) {
    if (b->write < b->read) {
        *r1 = b->data + b->write;
        *l1 = b->read - b->write;
        *r2 = nullptr;
        *l2 = 0;
    } else if (b->full) {
        *r1 = *r2 = nullptr;
        *l1 = *l2 = 0;
    } else {
        *r1 = b->data + b->write;
        *l1 = b->size - b->write;
        *r2 = b->data;
        *l2 = b->read;
    }
    int k = min_int(max, *l1 + *l2);
    if (k < 0) k = 0;
    b->write = circularbuffer_add(b, b->write, k);
    if (k > 0 && b->write == b->read) b->full = true;
}

bool circularbuffer_read(CircularBuffer* b, char* target, int len) {
    char *r1, *r2;
    int l1, l2;
    circularbuffer_read_buffers(b, &r1, &l1, &r2, &l2, len);
    int first = min_int(len, l1);
    int second = min_int(len - first, l2);
    if (first > 0) memcpy(target, r1, size_t(first));
    if (second > 0) memcpy(target + first, r2, size_t(second));
    return first + second == len;
}

bool circularbuffer_insert(CircularBuffer* b, const char* bytes, int len) {
    char *r1, *r2;
    int l1, l2;
    circularbuffer_write_buffers(b, &r1, &l1, &r2, &l2, len);
    int first = min_int(len, l1);
    int second = min_int(len - first, l2);
    if (first > 0) memcpy(r1, bytes, size_t(first));
    if (second > 0) memcpy(r2, bytes + first, size_t(second));
    return first + second == len;
}

int circularbuffer_add(const CircularBuffer* b, int a, int c) { return (a + c) % b->size; }

int circularbuffer_distance(const CircularBuffer* b, int a, int c) { return a < c ? c - a : c + b->size - a; }
