// Arena, pool and ring: rounding, growth that keeps what it grew, reuse
// order, and the ring's two-region bookkeeping with its full flag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/memlib.h"

// ---- arena ---------------------------------------------------------------

TEST(StackAllocator, RoundsEveryRequestToEightBytes) {
    StackAllocator_* s = stack_allocator_make(256, "rounding");
    EXPECT_EQ(s->top, s->base);
    EXPECT_EQ(s->end, s->base + 256);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s->base) % 8, 0u);
    struct Case {
        unsigned request;
        ptrdiff_t offset;  // where the block must start
    };
    const Case cases[] = {{1, 0}, {8, 8}, {9, 16}, {0, 32}, {15, 32}, {16, 48}, {7, 64}};
    for (const Case& c : cases) {
        char* p = static_cast<char*>(stack_allocator_alloc(s, c.request));
        EXPECT_EQ(p - s->base, c.offset) << "request " << c.request;
    }
    EXPECT_EQ(s->top - s->base, 72);
    stack_allocator_release(s);
}

TEST(StackAllocator, AllocationEndingExactlyAtEndSucceeds) {
    StackAllocator_* s = stack_allocator_make(96, "exact");
    char* a = static_cast<char*>(stack_allocator_alloc(s, 90));  // rounds to 96
    EXPECT_EQ(a, s->base);
    EXPECT_EQ(s->top, s->end);
    // Zero bytes at the very end still returns the top and does not fail.
    EXPECT_EQ(stack_allocator_alloc(s, 0), s->end);
    stack_allocator_release(s);
}

TEST(StackAllocator, FreeallRecordsUsageAndRestartsAtBase) {
    StackAllocator_* s = stack_allocator_make(128, "freeall");
    stack_allocator_alloc(s, 20);
    stack_allocator_alloc(s, 3);
    stack_allocator_freeall(s);
    EXPECT_EQ(s->last_used, 32);
    EXPECT_EQ(s->top, s->base);
    EXPECT_EQ(stack_allocator_alloc(s, 1), s->base);
    stack_allocator_release(s);
}

// A request the block in use cannot hold goes to a further block, which
// stays after freeall: the same round again takes nothing more from the heap
// and gets the same memory back. Nothing handed out moves or overlaps.
TEST(StackAllocator, GrowsByChainingBlocksThatStayForLaterRounds) {
    struct Case {
        const char* what;
        unsigned size;
        std::vector<unsigned> requests;
        size_t capacity;  // after the round
    };
    const Case cases[] = {
        {"fits exactly", 256, {200, 56}, 256},
        {"one past the end", 256, {256, 1}, 512},
        {"doubles", 256, {256, 256, 512}, 1024},
        {"request larger than all blocks", 256, {8, 1000}, 256 + 1000},
        {"a part-used block left for a larger request", 64, {64, 64, 64, 200}, 64 + 64 + 128 + 256},
        {"megabyte of small blocks", 1 << 20, std::vector<unsigned>(131073, 1), 2 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StackAllocator_* s = stack_allocator_make(c.size, "growing");
        std::vector<char*> first_round;
        size_t used = 0;
        for (int round = 0; round < 2; ++round) {
            std::vector<char*> got;
            for (size_t i = 0; i < c.requests.size(); ++i) {
                char* p = static_cast<char*>(stack_allocator_alloc(s, c.requests[i]));
                ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
                memset(p, int(i % 251), c.requests[i]);
                got.push_back(p);
                if (round == 0) used += (c.requests[i] + 7) & ~7u;
            }
            // Later allocations wrote nothing over earlier ones.
            for (size_t i = 0; i < got.size(); ++i)
                for (unsigned k = 0; k < c.requests[i]; ++k)
                    ASSERT_EQ(got[i][k], char(i % 251)) << "allocation " << i << " byte " << k;
            EXPECT_EQ(stack_allocator_capacity(s), c.capacity) << "round " << round;
            if (round == 0)
                first_round = got;
            else
                EXPECT_EQ(got, first_round) << "the second round reuses the kept blocks";
            stack_allocator_freeall(s);
            EXPECT_EQ(s->last_used, int(used));
            EXPECT_EQ(s->top, s->base);
            EXPECT_EQ(s->base, first_round[0]) << "allocation restarts at the first block";
        }
        stack_allocator_release(s);
    }
}

// A spike's blocks go back to the heap once use has stayed far below them
// for a while; use that fills the blocks keeps them; trim gives them back
// at once.
TEST(StackAllocator, GivesASpikesBlocksBackOnlyAfterLongLowUse) {
    struct Case {
        const char* what;
        unsigned steady;   // bytes each later round uses
        int rounds;        // later rounds
        bool kept;         // the spike's blocks are still there
    };
    const Case cases[] = {
        {"a few quiet rounds", 1024, 10, true},
        {"many quiet rounds", 1024, 200, false},
        {"steady use near the spike", 24u << 20, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StackAllocator_* s = stack_allocator_make(64 * 1024, "spiky");
        stack_allocator_alloc(s, 40u << 20);  // the spike
        stack_allocator_freeall(s);
        const size_t grown = stack_allocator_capacity(s);
        ASSERT_GT(grown, size_t(40) << 20);
        for (int r = 0; r < c.rounds; ++r) {
            memset(stack_allocator_alloc(s, c.steady), 1, c.steady);
            stack_allocator_freeall(s);
        }
        if (c.kept)
            EXPECT_GE(stack_allocator_capacity(s), grown);
        else
            EXPECT_EQ(stack_allocator_capacity(s), size_t(64 * 1024));
        stack_allocator_alloc(s, 1u << 20);
        stack_allocator_trim(s);
        EXPECT_EQ(stack_allocator_capacity(s), size_t(64 * 1024));
        EXPECT_EQ(s->top, s->first.base);
        stack_allocator_release(s);
    }
}

TEST(StackAllocatorAdapter, ContainerStorageComesFromTheArena) {
    StackAllocator_* s = stack_allocator_make(4096, "adapter");
    {
        StackAllocatorAdapter<int> alloc(s);
        std::vector<int, StackAllocatorAdapter<int>> v(alloc);
        for (int i = 0; i < 100; ++i) v.push_back(i);
        EXPECT_GE(reinterpret_cast<char*>(v.data()), s->base);
        EXPECT_LT(reinterpret_cast<char*>(v.data()), s->end);
        EXPECT_EQ(v[99], 99);
        // Growth leaves old storage behind, so at least the final buffer is used.
        EXPECT_GE(s->top - s->base, ptrdiff_t(100 * sizeof(int)));
        // A container may outgrow the arena's first block: the arena grows.
        EXPECT_GT(alloc.max_size(), size_t(1) << 28);
        for (int i = 100; i < 5000; ++i) v.push_back(i);
        EXPECT_EQ(v[4999], 4999);
        EXPECT_EQ(v[0], 0);
        EXPECT_GT(stack_allocator_capacity(s), 4096u);
        StackAllocatorAdapter<double> other(alloc);
        EXPECT_TRUE(other == alloc);
    }
    stack_allocator_release(s);
}

// ---- pool ----------------------------------------------------------------

TEST(FixedAllocator, StrideRoundsUpToEight) {
    struct Case {
        unsigned block_size;
        unsigned stride;
    };
    for (Case c : {Case{8, 8}, Case{12, 16}, Case{16, 16}, Case{17, 24}, Case{40, 40}}) {
        FixedAllocator pool(c.block_size, 4, "stride");
        EXPECT_EQ(pool.stride, c.stride) << "block size " << c.block_size;
        // Consecutive fresh blocks are one stride apart, highest first.
        char* a = static_cast<char*>(pool.alloc());
        char* b = static_cast<char*>(pool.alloc());
        EXPECT_EQ(a - b, ptrdiff_t(c.stride));
        pool.free(b);
        pool.free(a);
    }
}

TEST(FixedAllocator, HandsOutHighestBlockFirstAndReusesLastFreed) {
    FixedAllocator pool(24, 3, "order");
    char* first = static_cast<char*>(pool.alloc());
    char* second = static_cast<char*>(pool.alloc());
    char* third = static_cast<char*>(pool.alloc());
    EXPECT_EQ(first - third, 48);
    EXPECT_EQ(second - third, 24);
    EXPECT_EQ(pool.in_use, 3);
    EXPECT_EQ(pool.peak, 3);

    pool.free(first);
    pool.free(third);
    EXPECT_EQ(pool.in_use, 1);
    EXPECT_EQ(pool.peak, 3);
    EXPECT_EQ(pool.alloc(), third);  // last in, first out
    EXPECT_EQ(pool.alloc(), first);
    // Blocks do not overlap: filling both neighbours leaves the middle intact.
    memset(second, 0x11, 24);
    memset(first, 0xAB, 24);
    memset(third, 0xCD, 24);
    for (int i = 0; i < 24; ++i) ASSERT_EQ(second[i], 0x11);
    pool.free(first);
    pool.free(second);
    pool.free(third);
    EXPECT_EQ(pool.in_use, 0);
}

TEST(FixedAllocator, FreeingABlockMakesItTheNextOne) {
    FixedAllocator pool(16, 8, "reuse");
    void* a = pool.alloc();
    void* b = pool.alloc();
    pool.free(a);
    EXPECT_EQ(pool.alloc(), a);
    pool.free(b);
    pool.free(a);
}

// An empty pool carves a further slab of the same count; blocks handed out
// before stay where they are, and a slab once carved is kept for reuse.
TEST(FixedAllocator, AnEmptyPoolAddsASlabAndKeepsIt) {
    FixedAllocator pool(12, 20, "clock");
    EXPECT_EQ(pool.capacity, 20);
    std::vector<int*> blocks;
    for (int i = 0; i < 45; ++i) {
        blocks.push_back(static_cast<int*>(pool.alloc()));
        blocks.back()[0] = i;
        blocks.back()[2] = -i;  // the last word of the 12 bytes
    }
    EXPECT_EQ(pool.capacity, 60);
    EXPECT_EQ(pool.in_use, 45);
    EXPECT_EQ(pool.peak, 45);
    EXPECT_EQ(std::set<int*>(blocks.begin(), blocks.end()).size(), 45u);
    for (int i = 0; i < 45; ++i) {
        ASSERT_EQ(blocks[size_t(i)][0], i);
        ASSERT_EQ(blocks[size_t(i)][2], -i);
    }
    for (int* b : blocks) pool.free(b);
    EXPECT_EQ(pool.in_use, 0);
    for (int i = 0; i < 60; ++i) pool.alloc();
    EXPECT_EQ(pool.capacity, 60) << "freed blocks are reused before a slab is added";
    EXPECT_EQ(pool.peak, 60);
    EXPECT_EQ(pool.free_list, nullptr);
}

TEST(FixedAllocator, ConcurrentAllocAndFreeKeepCountsAndBlocksDistinct) {
    constexpr int kThreads = 4, kRounds = 20000, kHeld = 8;
    // Two blocks to start with: slabs are added while the threads contend.
    FixedAllocator pool(32, 2, "threads");
    auto worker = [&pool](int id) {
        void* held[kHeld];
        for (int round = 0; round < kRounds; ++round) {
            for (void*& h : held) {
                h = pool.alloc();
                // A block handed to two threads at once would be overwritten here.
                *static_cast<int*>(h) = id;
            }
            for (void* h : held) {
                ASSERT_EQ(*static_cast<int*>(h), id);
                pool.free(h);
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back(worker, i);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(pool.in_use, 0);
    EXPECT_LE(pool.peak, kThreads * kHeld);
}

// ---- ring ----------------------------------------------------------------

struct Regions {
    char* r1;
    int l1;
    char* r2;
    int l2;
};

static Regions read_regions(CircularBuffer* b, int max) {
    Regions r{};
    circularbuffer_read_buffers(b, &r.r1, &r.l1, &r.r2, &r.l2, max);
    return r;
}

static Regions write_regions(CircularBuffer* b, int max) {
    Regions r{};
    circularbuffer_write_buffers(b, &r.r1, &r.l1, &r.r2, &r.l2, max);
    return r;
}

TEST(CircularBuffer, FullAfterWritingWholeCapacityThenPartlyDrained) {
    CircularBuffer* b = circularbuffer_make(8);
    EXPECT_EQ(circularbuffer_bytes_readable(b), 0);
    EXPECT_EQ(circularbuffer_bytes_writable(b), 8);

    const char in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_TRUE(circularbuffer_insert(b, in, 8));
    EXPECT_TRUE(b->full);
    EXPECT_EQ(b->read, b->write);
    EXPECT_EQ(circularbuffer_bytes_readable(b), 8);
    EXPECT_EQ(circularbuffer_bytes_writable(b), 0);
    EXPECT_FALSE(circularbuffer_insert(b, in, 1));  // full: nothing copied
    EXPECT_EQ(circularbuffer_bytes_readable(b), 8);

    char out[8] = {};
    EXPECT_TRUE(circularbuffer_read(b, out, 3));
    EXPECT_EQ(memcmp(out, in, 3), 0);
    EXPECT_FALSE(b->full);
    EXPECT_EQ(circularbuffer_bytes_readable(b), 5);
    EXPECT_EQ(circularbuffer_bytes_writable(b), 3);

    // write (0) < read (3): a single write region [write, read).
    Regions w = write_regions(b, 0);
    EXPECT_EQ(w.r1, b->data);
    EXPECT_EQ(w.l1, 3);
    EXPECT_EQ(w.r2, nullptr);
    EXPECT_EQ(w.l2, 0);
    circularbuffer_free(b);
}

TEST(CircularBuffer, WrappedReadRegionsAndConsumption) {
    CircularBuffer* b = circularbuffer_make(8);
    b->read = 6;
    b->write = 2;
    Regions r = read_regions(b, 3);  // reports everything, consumes 3
    EXPECT_EQ(r.r1, b->data + 6);
    EXPECT_EQ(r.l1, 2);
    EXPECT_EQ(r.r2, b->data);
    EXPECT_EQ(r.l2, 2);
    EXPECT_EQ(b->read, 1);
    EXPECT_EQ(circularbuffer_bytes_readable(b), 1);

    b->read = b->write = 5;  // empty: no regions, nothing consumed
    r = read_regions(b, 4);
    EXPECT_EQ(r.r1, nullptr);
    EXPECT_EQ(r.l1 + r.l2, 0);
    EXPECT_EQ(b->read, 5);
    circularbuffer_free(b);
}

TEST(CircularBuffer, BytesSurviveWrapAround) {
    CircularBuffer* b = circularbuffer_make(8);
    const char in[] = "abcdefghijkl";
    char out[16] = {};
    ASSERT_TRUE(circularbuffer_insert(b, in, 6));
    ASSERT_TRUE(circularbuffer_read(b, out, 5));
    // Write 7 more: 2 at the end of the storage, 5 from the start; ends on read.
    ASSERT_TRUE(circularbuffer_insert(b, in + 6, 6));
    EXPECT_EQ(circularbuffer_bytes_readable(b), 7);
    ASSERT_TRUE(circularbuffer_insert(b, "Z", 1));
    EXPECT_TRUE(b->full);
    EXPECT_TRUE(circularbuffer_read(b, out, 8));
    EXPECT_EQ(std::string(out, 8), "fghijklZ");
    EXPECT_EQ(circularbuffer_bytes_readable(b), 0);
    circularbuffer_free(b);
}

TEST(CircularBuffer, ShortReadsAndWritesReportFalseButMoveWhatFits) {
    CircularBuffer* b = circularbuffer_make(8);
    char out[16];
    EXPECT_FALSE(circularbuffer_read(b, out, 1));  // empty
    EXPECT_FALSE(circularbuffer_insert(b, "0123456789", 10));
    EXPECT_TRUE(b->full);
    EXPECT_FALSE(circularbuffer_read(b, out, 12));
    EXPECT_EQ(std::string(out, 8), "01234567");
    EXPECT_EQ(circularbuffer_bytes_readable(b), 0);
    EXPECT_FALSE(b->full);
    circularbuffer_free(b);
}

TEST(CircularBuffer, IndexArithmetic) {
    CircularBuffer* b = circularbuffer_make(8);
    EXPECT_EQ(circularbuffer_add(b, 6, 3), 1);
    EXPECT_EQ(circularbuffer_add(b, 0, 8), 0);
    EXPECT_EQ(circularbuffer_distance(b, 2, 5), 3);
    EXPECT_EQ(circularbuffer_distance(b, 5, 2), 5);
    EXPECT_EQ(circularbuffer_distance(b, 4, 4), 8);
    circularbuffer_free(b);
}
