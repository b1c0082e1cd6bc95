// lib_init: the singleton and the input tables, before anything else runs.
#include "platform/lib_init.h"

#include <malloc.h>

#include "platform/input.h"

namespace {
// The GL driver allocates and frees vertex storage of a few hundred KiB to
// a few MiB on every draw. With the allocator's defaults those blocks are
// mapped and unmapped, or the top of the heap is given back and taken again,
// every frame: page faults inside the draw calls. Serving them from the
// heap and keeping freed memory lets a steady frame reuse the same pages.
constexpr int kMmapThreshold = 32 << 20;  // blocks below this come from the heap
constexpr int kTrimThreshold = 64 << 20;  // free top of heap kept up to this

void keep_heap_still() {
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}
}  // namespace

Zinder* lib_init(int, char**) {
    keep_heap_still();
    ZINDER = new Zinder();
    input_init();
    return ZINDER;
}
