// Allocation cost of the engine's two heap-free allocators against malloc/free
// of the same sizes:
//   Arena/*   stack_allocator_alloc, with a freeall every 1024 allocations
//             (the frame arena's life: many small records, one reset)
//   Pool/*    FixedAllocator alloc + free of one block (records made and freed
//             at random times), and a batch of 64 held then freed
//   Malloc/*  malloc/free of the same sizes in the same patterns
// The numbers are for comparison with each other; nothing gates on them.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "core/memlib.h"

namespace {

constexpr int kPerFrame = 1024;  // allocations between two arena resets
constexpr int kBatch = 64;

void Arena_Alloc(benchmark::State& state) {
    const unsigned size = unsigned(state.range(0));
    StackAllocator_* arena = stack_allocator_make(kPerFrame * ((size + 7) & ~7u), "bench");
    int n = 0;
    for (auto _ : state) {
        void* p = stack_allocator_alloc(arena, size);
        benchmark::DoNotOptimize(p);
        if (++n == kPerFrame) {
            stack_allocator_freeall(arena);
            n = 0;
        }
    }
    stack_allocator_release(arena);
    state.SetItemsProcessed(state.iterations());
}

void Malloc_FrameLike(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    void* blocks[kPerFrame];
    int n = 0;
    for (auto _ : state) {
        blocks[n] = malloc(size);
        benchmark::DoNotOptimize(blocks[n]);
        if (++n == kPerFrame) {
            for (void* b : blocks) free(b);
            n = 0;
        }
    }
    for (int i = 0; i < n; ++i) free(blocks[i]);
    state.SetItemsProcessed(state.iterations());
}

void Pool_AllocFree(benchmark::State& state) {
    FixedAllocator pool(unsigned(state.range(0)), 256, "bench");
    for (auto _ : state) {
        void* p = pool.alloc();
        benchmark::DoNotOptimize(p);
        pool.free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

void Malloc_AllocFree(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    for (auto _ : state) {
        void* p = malloc(size);
        benchmark::DoNotOptimize(p);
        free(p);
    }
    state.SetItemsProcessed(state.iterations());
}

void Pool_Batch(benchmark::State& state) {
    FixedAllocator pool(unsigned(state.range(0)), kBatch, "bench");
    void* held[kBatch];
    for (auto _ : state) {
        for (void*& h : held) h = pool.alloc();
        benchmark::DoNotOptimize(held);
        for (void* h : held) pool.free(h);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void Malloc_Batch(benchmark::State& state) {
    const size_t size = size_t(state.range(0));
    void* held[kBatch];
    for (auto _ : state) {
        for (void*& h : held) h = malloc(size);
        benchmark::DoNotOptimize(held);
        for (void* h : held) free(h);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}

}  // namespace

BENCHMARK(Arena_Alloc)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(Malloc_FrameLike)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(Pool_AllocFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(Malloc_AllocFree)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(Pool_Batch)->Arg(16)->Arg(64)->Arg(256);
BENCHMARK(Malloc_Batch)->Arg(16)->Arg(64)->Arg(256);

BENCHMARK_MAIN();
