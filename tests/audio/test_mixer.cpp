// The play list: exact start positions inside a block, block edges,
// saturation, order of equal starts, removal of finished entries, the mix
// buffer's growth; effect samplers laying one value on both channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "audio/playlist.h"
#include "audio_test_support.h"
#include "core/memlib.h"

namespace {

struct Mixer {
    FixedAllocator pool{sizeof(PlayListSample), 16, "test_pls"};
    PlayList list{&pool};
    long next_id = 0;

    PlayListSample* add(Sampler* s) {
        auto* e = static_cast<PlayListSample*>(pool.alloc());
        *e = PlayListSample{DLLNode_(), s, next_id++};
        list.insert(e);
        return e;
    }
    std::vector<short> block(int count) {
        std::vector<short> out(count, 12345);
        list.fill_buffer(out.data(), count);
        return out;
    }
};

}  // namespace

TEST(PlayList, MixesEachSoundFromItsExactPositionAndRemovesItAfterItsEnd) {
    struct Case {
        const char* what;
        long current;  // the play list's position before the block
        long start, length;
        int count;         // values asked for
        long first, last;  // indexes of the block that get the sound's values (-1: none)
        bool kept;         // still on the list after the block
    };
    const Case cases[] = {
        {"starts inside the block", 4096, 5100, 1000, 8192, 1004, 2003, false},
        {"started before the block", 8192, 4096, 8192, 8192, 0, 4095, false},
        {"ends on the block's end: kept one block more", 0, 4096, 4096, 8192, 4096, 8191, true},
        {"starts at the block's end", 0, 8192, 100, 8192, -1, -1, true},
        {"count 0 adds nothing", 0, 0, 100, 0, -1, -1, true},
        {"runs past the block", 0, 8000, 1000, 8192, 8000, 8191, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mixer m;
        m.list.current = c.current;
        int deleted = 0;
        m.add(new RampSampler(c.start, c.length, 100, &deleted));
        std::vector<short> out = m.block(c.count);
        for (int i = 0; i < c.count; ++i) {
            const bool inside = c.first >= 0 && i >= c.first && i <= c.last;
            const long p = c.current + i;
            ASSERT_EQ(out[i], inside ? short(100 + p - c.start) : short(0)) << "at " << i;
        }
        EXPECT_EQ(m.list.current_sample(), c.current + c.count);
        EXPECT_EQ(m.list.entries.count(), c.kept ? 1 : 0);
        EXPECT_EQ(deleted, c.kept ? 0 : 1);
    }
}

TEST(PlayList, AnEntryEndingOnABlockEdgeLeavesAfterTheNextBlock) {
    Mixer m;
    int deleted = 0;
    m.add(new RampSampler(0, 4096, 1, &deleted));
    m.block(4096);
    EXPECT_EQ(deleted, 0);
    m.block(4096);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(m.pool.in_use, 0);
}

TEST(PlayList, SumsSaturateAtTheSixteenBitRange) {
    struct Case {
        int32_t a, b;
        short expected;
    };
    for (Case c : {Case{30000, 20000, 32767}, Case{-30000, -20000, -32768}, Case{30000, -20000, 10000},
                   Case{32767, 0, 32767}}) {
        Mixer m;
        // One-value ramps: the first value of each is its base.
        m.add(new RampSampler(0, 1, c.a));
        m.add(new RampSampler(0, 1, c.b));
        EXPECT_EQ(m.block(2)[0], c.expected) << c.a << " + " << c.b;
    }
}

TEST(PlayList, KeepsEntriesInStartOrderAndEqualStartsInInsertionOrder) {
    Mixer m;
    PlayListSample* late = m.add(new RampSampler(300, 10, 0));
    PlayListSample* first = m.add(new RampSampler(100, 10, 0));
    PlayListSample* same1 = m.add(new RampSampler(200, 10, 0));
    PlayListSample* same2 = m.add(new RampSampler(200, 10, 0));
    std::vector<PlayListSample*> order;
    for (DLLNode_* n = m.list.entries.head; n; n = n->next)
        order.push_back(reinterpret_cast<PlayListSample*>(n));
    EXPECT_EQ(order, (std::vector<PlayListSample*>{first, same1, same2, late}));
    EXPECT_TRUE(m.list.terminate(same1->id));
    EXPECT_FALSE(m.list.terminate(999));
    EXPECT_EQ(m.list.entries.count(), 3);
}

TEST(PlayList, AMixBufferGrowsOnceForALargerBlockAndNeverShrinks) {
    Mixer m;
    EXPECT_EQ(m.list.capacity, 8192);
    m.add(new RampSampler(9990, 5, 7));
    std::vector<short> out = m.block(10000);
    EXPECT_EQ(m.list.capacity, 10000);
    EXPECT_EQ(out[9990], 7);
    EXPECT_EQ(out[9994], 11);
    m.block(8192);
    EXPECT_EQ(m.list.capacity, 10000);
}

TEST(BufferSampler, LaysEachValueOnBothChannelsOfOneFrame) {
    const short data[] = {10, -20, 30};
    struct Case {
        const char* what;
        long start, index, count;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"whole sound", 0, 0, 8, {10, 10, -20, -20, 30, 30, 0, 0}},
        {"asked from its middle", 0, 2, 4, {-20, -20, 30, 30}},
        {"a block edge between left and right", 0, 3, 3, {-20, 30, 30}},
        {"a block edge cutting its last frame", 0, 0, 5, {10, 10, -20, -20, 30}},
        {"started later", 100, 100, 3, {10, 10, -20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BufferSampler s(data, c.start, 6);
        std::vector<int32_t> mix(c.count, 1);
        s.sample(mix.data(), c.index, c.count);
        for (auto& v : mix) --v;
        EXPECT_EQ(mix, c.expected);
    }
}
