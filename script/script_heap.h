// The script state's heap: where Lua's own objects live.
//
// A script state makes and frees small blocks all the time (tables,
// closures, strings, coroutines and their stacks and call records). Over a
// game's life, with levels built and dropped, the system allocator scatters
// a coroutine's few blocks across a large, mixed heap, and resuming
// thousands of coroutines a step then costs a cache and TLB miss per block.
// mimalloc keeps blocks of one size together in small pages, so a world's
// coroutines stay packed however much came and went before them.
//
// Debian ships mimalloc only as a shared library that replaces malloc for
// the whole process when linked. The engine wants it for the script heap
// alone (the GL driver's large per-frame blocks are tuned for the system
// heap, see platform/lib_init.cpp), so it is loaded privately at first use
// and only its own entry points are called. Without it, or in a build with
// AddressSanitizer (which must see every script block), the system
// allocator serves the script heap.
#pragma once

#include <cstddef>

namespace zs {

// Like realloc: a null `block` allocates, otherwise the block is resized
// (and may move). Returns null when the memory cannot be had.
void* script_heap_resize(void* block, size_t size);

// Gives back a block from script_heap_resize; null is ignored.
void script_heap_free(void* block);

// "mimalloc" or "system": which allocator serves the script heap.
const char* script_heap_name();

}  // namespace zs
