// Arena, pool and ring. None of them touches the heap after construction.
#include "core/memlib.h"

#include <SDL.h>
#include <cstdlib>
#include <cstring>

#include "core/fail.h"

// ---- arena ---------------------------------------------------------------

StackAllocator_* stack_allocator_make(unsigned size, const char* name) {
    // Header plus arena, rounded so the arena starts 8-aligned.
    size_t header = (sizeof(StackAllocator_) + 7) & ~size_t(7);
    char* block = static_cast<char*>(malloc(header + size));
    StackAllocator_* s = reinterpret_cast<StackAllocator_*>(block);
    s->name = name;
    s->last_used = 0;
    s->node = DLLNode_{};
    s->base = block + header;
    s->top = s->base;
    s->end = s->base + size;
    return s;
}

void* stack_allocator_alloc(StackAllocator_* s, unsigned n) {
    size_t rounded = (size_t(n) + 7) & ~size_t(7);
    if (rounded > size_t(s->end - s->top)) fail_exit("stack_allocator %s failed", s->name);
    char* p = s->top;
    s->top += rounded;
    return p;
}

void stack_allocator_freeall(StackAllocator_* s) {
    s->last_used = int(s->top - s->base);
    s->top = s->base;
}

void stack_allocator_release(StackAllocator_* s) { free(s); }

// ---- pool ----------------------------------------------------------------

FixedAllocator::FixedAllocator(unsigned block_size, unsigned count, const char* n)
    : name(n), mutex(SDL_CreateMutex()), stride((block_size + 7) & ~7u), free_list(nullptr) {
    if (stride < sizeof(void*)) stride = sizeof(void*);
    slab_ = static_cast<char*>(malloc(size_t(count) * stride));
    // The free list starts at the last block and runs down to the first.
    for (unsigned i = 0; i < count; ++i) {
        void* block = slab_ + size_t(i) * stride;
        *static_cast<void**>(block) = free_list;
        free_list = block;
    }
}

// The pool never shrinks while it lives; only its owner's teardown gives the
// slab back (a pool that belongs to an object must not leak with it).
FixedAllocator::~FixedAllocator() {
    ::free(slab_);
    SDL_DestroyMutex(mutex);
}

void* FixedAllocator::alloc() {
    SDL_LockMutex(mutex);
    void* block = free_list;
    if (!block) {
        SDL_UnlockMutex(mutex);
        fail_exit("fixed_allocator %s failed", name);
    }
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

CircularBuffer_* circularbuffer_make(unsigned size) {
    CircularBuffer_* b = static_cast<CircularBuffer_*>(malloc(sizeof(CircularBuffer_)));
    b->read = b->write = 0;
    b->size = int(size);
    b->full = false;
    b->data = static_cast<char*>(malloc(size ? size : 1));
    return b;
}

void circularbuffer_free(CircularBuffer_* b) {
    free(b->data);
    free(b);
}

int circularbuffer_bytes_readable(const CircularBuffer_* b) {
    if (b->full) return b->size;
    if (b->read == b->write) return 0;
    if (b->read < b->write) return b->write - b->read;
    return b->write + b->size - b->read;
}

int circularbuffer_bytes_writable(const CircularBuffer_* b) {
    if (b->full) return 0;
    if (b->write == b->read) return b->size;
    if (b->write < b->read) return b->read - b->write;
    return b->read + b->size - b->write;
}

static int min_int(int a, int c) { return a < c ? a : c; }

void circularbuffer_read_buffers(CircularBuffer_* b, char** r1, int* l1, char** r2, int* l2,
                                 int max) {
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

void circularbuffer_write_buffers(CircularBuffer_* b, char** r1, int* l1, char** r2, int* l2,
                                  int max) {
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

bool circularbuffer_read(CircularBuffer_* b, char* target, int len) {
    char *r1, *r2;
    int l1, l2;
    circularbuffer_read_buffers(b, &r1, &l1, &r2, &l2, len);
    int first = min_int(len, l1);
    int second = min_int(len - first, l2);
    if (first > 0) memcpy(target, r1, size_t(first));
    if (second > 0) memcpy(target + first, r2, size_t(second));
    return first + second == len;
}

bool circularbuffer_insert(CircularBuffer_* b, const char* bytes, int len) {
    char *r1, *r2;
    int l1, l2;
    circularbuffer_write_buffers(b, &r1, &l1, &r2, &l2, len);
    int first = min_int(len, l1);
    int second = min_int(len - first, l2);
    if (first > 0) memcpy(r1, bytes, size_t(first));
    if (second > 0) memcpy(r2, bytes + first, size_t(second));
    return first + second == len;
}

int circularbuffer_add(const CircularBuffer_* b, int a, int c) { return (a + c) % b->size; }

int circularbuffer_distance(const CircularBuffer_* b, int a, int c) {
    return a < c ? c - a : c + b->size - a;
}
