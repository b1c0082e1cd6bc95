// The play list: exact start positions inside a block, block edges,
// saturation, order of equal starts, removal of finished entries, the mix
// buffer's growth; effect samplers laying one value on both channels.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "audio/playlist.h"
#include "audio/voice.h"
#include "audio_test_support.h"
#include "core/memlib.h"

namespace {

// A play list drawing its entries from a pool of 16 blocks, with ids counted up from 0, so that
// each test starts from an empty list at stream position 0 unless it sets `current`.
struct Mixer {
    FixedAllocator pool{sizeof(PlayListSample), 16, "test_pls"};
    PlayList list{&pool};
    long next_id = 0;

    // Each entry comes from the pool and goes back to it once the list retires it; insert places
    // it by its sampler's start.
    PlayListSample* add(Sampler* s) {
        auto* e = static_cast<PlayListSample*>(pool.alloc());
        *e = PlayListSample{DLLNode_(), s, next_id++, nullptr};
        list.insert(e);
        return e;
    }
    std::vector<short> block(int count) {
        // The buffer starts full of 12345, so a value the list left unwritten would show: the
        // cases expect 0 wherever no sound plays, meaning fill_buffer writes silence too.
        std::vector<short> out(count, 12345);
        list.fill_buffer(out.data(), count);
        // The cases check deletion counts once block returns, so each block both mixes and
        // collects.
        list.collect();  // the game thread's part: retired samplers go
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
    // In the first case the block covers positions 4096 to 12287 and the sound 5100 to 6099, so
    // indexes 1004 to 2003 get it and it is gone after this block; in the third the sound ends at
    // 8192, the block's end, and stays.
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
            // A ramp value is its base plus the distance from its start: in the second case index
            // 0 is position 8192, so 100 + 4096 = 4196.
            ASSERT_EQ(out[i], inside ? short(100 + p - c.start) : short(0)) << "at " << i;
        }
        // The position moves by the count asked for, by 0 in the case with count 0.
        EXPECT_EQ(m.list.current_sample(), c.current + c.count);
        EXPECT_EQ(m.list.entries.count(), c.kept ? 1 : 0);
        EXPECT_EQ(deleted, c.kept ? 0 : 1);
    }
}

TEST(PlayList, AnEntryEndingOnABlockEdgeLeavesAfterTheNextBlock) {
    Mixer m;
    int deleted = 0;
    // The sound ends at 4096, exactly where the first block ends, so only the second block's
    // collect deletes it.
    m.add(new RampSampler(0, 4096, 1, &deleted));
    m.block(4096);
    EXPECT_EQ(deleted, 0);
    m.block(4096);
    EXPECT_EQ(deleted, 1);
    // in_use back at 0 shows the retired entry's block returned to the pool.
    EXPECT_EQ(m.pool.in_use, 0);
}

TEST(PlayList, SumsSaturateAtTheSixteenBitRange) {
    struct Case {
        int32_t a, b;
        short expected;
    };
    // 30000 + 20000 = 50000 clamps to 32767, and -50000 to -32768; a sum inside the range, 10000,
    // passes unchanged.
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
    // Casting a node to its entry works because the DLLNode_ is the entry's first member, as add's
    // initializer shows.
    for (DLLNode_* n = m.list.entries.head; n; n = n->next)
        order.push_back(reinterpret_cast<PlayListSample*>(n));
    EXPECT_EQ(order, (std::vector<PlayListSample*>{first, same1, same2, late}));
    // terminate finds an entry by the id add gave it and removes only that one; an id not on the
    // list gives false and leaves the count alone.
    EXPECT_TRUE(m.list.terminate(same1->id));
    EXPECT_FALSE(m.list.terminate(999));
    EXPECT_EQ(m.list.entries.count(), 3);
}

TEST(PlayList, AMixBufferGrowsOnceForALargerBlockAndNeverShrinks) {
    Mixer m;
    // The mix buffer holds 8192 values until a larger block needs more.
    EXPECT_EQ(m.list.capacity, 8192);
    m.add(new RampSampler(9990, 5, 7));
    std::vector<short> out = m.block(10000);
    // It grows to exactly the count asked for.
    EXPECT_EQ(m.list.capacity, 10000);
    EXPECT_EQ(out[9990], 7);
    // The ramp starts at 9990 with base 7, so 9994 holds 7 + 4 = 11.
    EXPECT_EQ(out[9994], 11);
    m.block(8192);
    EXPECT_EQ(m.list.capacity, 10000);
}

namespace {

// A voice mixed alone, block by block from stream position 0; `at` runs
// before the block that starts at frame `when`.
struct VoiceRun {
    std::vector<int32_t> mix;  // interleaved stereo
    // It is filled only if the voice reports it has ended.
    long end = 0;              // the voice's end position, or -1 while it plays
};
// Positions and counts passed to sample are in interleaved values, twice the frames; `at` fires
// only when `when` is a multiple of `block`, and the voice is deleted here.
VoiceRun run_voice(Voice* v, long frames, long when = -1, const std::function<void(Voice*)>& at = nullptr,
                   long block = 512) {
    VoiceRun r;
    r.mix.assign(2 * frames, 0);
    for (long f = 0; f < frames; f += block) {
        if (f == when && at) at(v);
        const long n = std::min(block, frames - f);
        v->sample(r.mix.data() + 2 * f, 2 * f, 2 * n);
    }
    r.end = v->ended() ? v->expected_end() : -1;
    delete v;
    return r;
}

}  // namespace

TEST(Voice, EachSettingShowsInTheMixedFrames) {
    // 1000 frames: mono values 1000 + i, stereo (1000 + i, -500), then the
    // frame of zeros every in-memory sound ends with.
    std::vector<short> mono(1001, 0), stereo(2002, 0);
    for (int i = 0; i < 1000; ++i) {
        mono[i] = short(1000 + i);
        stereo[2 * i] = short(1000 + i);
        stereo[2 * i + 1] = -500;
    }
    auto voice = [&](int channels, VoiceSettings s) {
        return new Voice(channels == 1 ? mono.data() : stereo.data(), 1000, channels, 0, s);
    };
    VoiceSettings plain;
    {
        SCOPED_TRACE("mono: every value on both sides, exactly, then it ends");
        VoiceRun r = run_voice(voice(1, plain), 1200);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(r.mix[2 * i], 1000 + i) << i;
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(r.mix[2 * i + 1], 1000 + i) << i;
        EXPECT_EQ(r.mix[2000], 0);
        // 1000 frames are 2000 values, so the end position is 2000.
        EXPECT_EQ(r.end, 2000);
    }
    {
        SCOPED_TRACE("first mixed after its start: it keeps its place in the stream");
        Voice* v = voice(1, plain);
        std::vector<int32_t> mix(200, 0);
        // Position 1000 is frame 500, so the first value mixed is 1000 + 500 and value 198 is
        // frame 599.
        v->sample(mix.data(), 1000, 200);
        EXPECT_EQ(mix[0], 1500);
        EXPECT_EQ(mix[198], 1599);
        delete v;
    }
    {
        SCOPED_TRACE("stereo keeps its sides");
        VoiceRun r = run_voice(voice(2, plain), 1000);
        EXPECT_EQ(r.mix[2 * 10], 1010);
        EXPECT_EQ(r.mix[2 * 10 + 1], -500);
    }
    struct PanCase {
        int channels;
        float pan;
        float left, right;  // gains
    };
    // The mono gains are √2 times the cosine and sine of (pan + 1) × π/4: pan 0.5 gives 3π/8,
    // 0.541196 and 1.306563; in the stereo cases the side panned towards keeps gain 1.
    for (PanCase c : {PanCase{1, -1.0f, 1.41421f, 0.0f}, PanCase{1, 1.0f, 0.0f, 1.41421f},
                      PanCase{1, 0.5f, 0.541196f, 1.306563f}, PanCase{2, -1.0f, 1.0f, 0.0f},
                      PanCase{2, 0.5f, 0.541196f, 1.0f}}) {
        SCOPED_TRACE("pan " + std::to_string(c.pan) + " of channels " + std::to_string(c.channels));
        VoiceSettings s;
        s.pan = c.pan;
        VoiceRun r = run_voice(voice(c.channels, s), 1000);
        // Frame 500 holds 1500 on the left and, in the stereo sound, -500 on the right.
        const float l = 1500, rr = c.channels == 1 ? 1500 : -500;
        EXPECT_NEAR(r.mix[2 * 500], l * c.left, 2);
        EXPECT_NEAR(r.mix[2 * 500 + 1], rr * c.right, 2);
        // Equal power: the sides of a mono sound always sum to twice its power.
        if (c.channels == 1) {
            EXPECT_NEAR(c.left * c.left + c.right * c.right, 2.0f, 1e-3f);
        }
    }
    struct PitchCase {
        float pitch;
        long end;  // stream position
    };
    // The end is twice the frames needed, rounded up: 1000 / 1.5 = 666.7 gives 667 frames,
    // position 1334; 1000 / 1.25 = 800 frames, position 1600.
    for (PitchCase c : {PitchCase{2.0f, 1000}, PitchCase{0.5f, 4000}, PitchCase{1.5f, 1334}, PitchCase{1.25f, 1600}}) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch));
        VoiceSettings s;
        s.pitch = c.pitch;
        Voice* v = voice(1, s);
        EXPECT_EQ(v->expected_end(), c.end);  // known before it plays
        VoiceRun r = run_voice(v, 2500);
        EXPECT_EQ(r.end, c.end);
        // Interpolated: frame k reads position k × pitch (the values rise
        // by one a frame), wherever the mixer's vector paths took over.
        for (long k = 0; k < 900 / c.pitch; ++k) ASSERT_NEAR(r.mix[2 * k], 1000 + k * c.pitch, 1.01) << k;
    }
    {
        SCOPED_TRACE("looping repeats the sound exactly, with no gap");
        VoiceSettings s;
        s.looping = true;
        Voice* v = voice(1, s);
        EXPECT_EQ(v->expected_end(), Voice::kNoEnd);
        VoiceRun r = run_voice(v, 3000);
        EXPECT_EQ(r.end, -1);
        // Pass two starts straight at 1000 again: the trailing zero frame never plays between
        // passes.
        for (int i = 0; i < 3000; ++i) ASSERT_EQ(r.mix[2 * i], 1000 + i % 1000) << i;
    }
}

TEST(Voice, ChangesWhilePlayingRampWithoutAJump) {
    // A constant sound: every change shows as the gain alone.
    std::vector<short> flat(20001, 10000);
    flat[20000] = 0;
    // 20000 frames of 10000, long enough that no case here reaches its end except by stopping.
    auto voice = [&](VoiceSettings s = {}) { return new Voice(flat.data(), 20000, 1, 0, s); };
    auto biggest_step = [](const VoiceRun& r, long from, long to) {
        int32_t most = 0;
        for (long i = from + 1; i < to; ++i) most = std::max(most, std::abs(r.mix[2 * i] - r.mix[2 * (i - 1)]));
        return most;
    };
    {
        SCOPED_TRACE("volume");
        // Even a change with no fade time ramps over kRampFrames: 10000 before the change, 2500
        // once the ramp is done, and no step larger than an even share of the 7500 drop, with
        // slack for rounding.
        VoiceRun r = run_voice(voice(), 4096, 1024, [](Voice* v) { v->set_volume(0.25f, 0); });
        EXPECT_EQ(r.mix[2 * 1023], 10000);
        EXPECT_EQ(r.mix[2 * (1024 + Voice::kRampFrames)], 2500);
        EXPECT_LE(biggest_step(r, 1000, 1400), 7500 / Voice::kRampFrames + 60);
    }
    {
        SCOPED_TRACE("stop: a short fade, then the end");
        VoiceRun r = run_voice(voice(), 4096, 1024, [](Voice* v) { v->stop(); });
        // After stop the voice ends where its short ramp to zero ends, and reports that end.
        EXPECT_EQ(r.end, 2 * (1024 + Voice::kRampFrames));
        EXPECT_EQ(r.mix[2 * (1024 + Voice::kRampFrames)], 0);
        EXPECT_LE(biggest_step(r, 1000, 1400), 10000 / Voice::kRampFrames + 60);
    }
    {
        SCOPED_TRACE("fade over 2048 frames: linear");
        // Halfway through the 2048-frame fade the gain is 0.5 and a quarter through 0.75; frame
        // 3100 lies past the fade's end at 3072.
        VoiceRun r = run_voice(voice(), 4096, 1024, [](Voice* v) { v->set_volume(0.0f, 2048); });
        EXPECT_NEAR(r.mix[2 * (1024 + 1024)], 5000, 60);
        EXPECT_NEAR(r.mix[2 * (1024 + 512)], 7500, 60);
        EXPECT_EQ(r.mix[2 * 3100], 0);
        EXPECT_EQ(r.end, -1);  // a fade to silence keeps playing
    }
    {
        SCOPED_TRACE("pause holds the position; resume goes on from it");
        Voice* v = voice();
        // Each call below asks for 1024 values, 512 frames, so positions 0, 1024, 2048 and 3072
        // are four blocks in a row sharing one 512-frame buffer.
        std::vector<int32_t> mix(2 * 512);
        v->sample(mix.data(), 0, 1024);
        v->set_paused(true);
        v->sample(mix.data(), 1024, 1024);
        // Cleared so this block shows only what the paused voice adds: nothing.
        std::fill(mix.begin(), mix.end(), 0);
        v->sample(mix.data(), 2048, 1024);
        EXPECT_EQ(*std::max_element(mix.begin(), mix.end()), 0);
        // A paused voice has no end to report.
        EXPECT_EQ(v->expected_end(), Voice::kNoEnd);
        v->set_paused(false);
        v->sample(mix.data(), 3072, 1024);
        // 512 frames played, 256 more ramping down: the rest is left.
        EXPECT_EQ(v->expected_end(), 3072 + 1024 + 2 * (20000 - 512 - 256 - 512));
        delete v;
    }
    {
        SCOPED_TRACE("pitch glides");
        VoiceRun r = run_voice(voice(), 8192, 1024, [](Voice* v) { v->set_pitch(2.0f); });
        EXPECT_EQ(r.end, -1);
        Voice* v = voice();
        std::vector<int32_t> mix(2 * 4096);
        v->sample(mix.data(), 0, 2048);
        v->set_pitch(2.0f);
        // 8192 values from position 2048 are 4096 frames, starting at frame 1024.
        v->sample(mix.data(), 2048, 2 * 4096);
        // 1024 frames at 1, a 1024-frame glide (1535.5 frames read), then
        // 3072 frames at 2: frame 8703 is next, the rest takes half as long.
        EXPECT_EQ(v->expected_end(), 2048 + 2 * 4096 + 2 * ((20000 - 8703 + 1) / 2));
        delete v;
    }
    {
        SCOPED_TRACE("group gain");
        VoiceSettings s;
        s.group_gain = 0.5f;
        // Frame 100 plays at the first group gain, 0.5; by frame 2000 the ramp from the change at
        // frame 1024 is over and 0.1 gives 1000.
        VoiceRun r = run_voice(voice(s), 4096, 1024, [](Voice* v) { v->set_group_gain(0.1f); });
        EXPECT_EQ(r.mix[2 * 100], 5000);
        EXPECT_EQ(r.mix[2 * 2000], 1000);
    }
}
