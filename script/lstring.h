// LString: a counted string for string properties. One block holds a 32-bit
// length, the bytes and a terminating NUL, so `chars()` can be handed to C
// functions as it is while scripts get back exactly `length` bytes (embedded
// NULs included). Heap strings come from malloc_lstring and go back with
// free_lstring; frame strings come from the renderer's frame allocator and
// are never freed one by one.
#pragma once

#include <cstdint>

struct LString {
    uint32_t length;  // bytes, not counting the terminating NUL

    // The bytes follow the header in the same block.
    char* chars() { return reinterpret_cast<char*>(this + 1); }
    const char* chars() const { return reinterpret_cast<const char*>(this + 1); }
};

// Bytes a block needs for a string of `length` bytes.
inline unsigned lstring_block_size(unsigned length) {
    return static_cast<unsigned>(sizeof(LString)) + length + 1;
}

// Fill a block of at least lstring_block_size(length) bytes.
LString* init_lstring(void* block, const char* bytes, unsigned length);
// A heap copy of the bytes (malloc; fatal when the heap is exhausted).
LString* malloc_lstring(const char* bytes, unsigned length);
// Release a heap string; null is allowed.
void free_lstring(LString* s);
// A copy in the current render frame's arena (valid until that frame has rendered).
LString* frame_alloc_lstring(const char* bytes, unsigned length);
