// The script state's heap: mimalloc loaded privately, or the system heap.
#include "script/script_heap.h"

#include <dlfcn.h>
#include <mimalloc.h>

#include <cstdlib>

// The shared library's name, from the package the build found.
#ifndef ZINDER_MIMALLOC_LIBRARY
#define ZINDER_MIMALLOC_LIBRARY "libmimalloc.so.2"
#endif

namespace zs {

namespace {

struct Heap {
    decltype(&mi_realloc) resize = nullptr;
    decltype(&mi_free) release = nullptr;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSystemOnly = true;
#else
constexpr bool kSystemOnly = false;
#endif

Heap load_mimalloc() {
    Heap heap;
    if (kSystemOnly) return heap;
    // RTLD_LOCAL keeps its malloc and operator new out of the process's
    // symbol scope: nothing but the script heap uses it. The handle is
    // never closed; blocks live as long as the process may free them.
    void* library = dlopen(ZINDER_MIMALLOC_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!library) return heap;
    auto resize = reinterpret_cast<decltype(&mi_realloc)>(dlsym(library, "mi_realloc"));
    auto release = reinterpret_cast<decltype(&mi_free)>(dlsym(library, "mi_free"));
    if (resize && release) {
        heap.resize = resize;
        heap.release = release;
    }
    return heap;
}

// Chosen once, before the first block, and never changed: every block goes
// back to the allocator it came from.
const Heap& heap() {
    static const Heap chosen = load_mimalloc();
    return chosen;
}

}  // namespace

void* script_heap_resize(void* block, size_t size) {
    const Heap& h = heap();
    return h.resize ? h.resize(block, size) : realloc(block, size);
}

void script_heap_free(void* block) {
    const Heap& h = heap();
    if (h.release)
        h.release(block);
    else
        free(block);
}

const char* script_heap_name() { return heap().resize ? "mimalloc" : "system"; }

}  // namespace zs
