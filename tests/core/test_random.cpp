// Random_: the SFMT-607 stream against the reference outputs for seed 1234,
// and the exact draw accounting of the range, gaussian and shuffle helpers
// (worlds and particle systems rely on reproducible streams).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/random.h"
#include "support/source_tree.h"

namespace {

// The full turn used to rebuild the Box-Muller angle from the second uniform.
const double kTwoPi = 6.283185307179586;

// The repository's test data; without CTest's environment, the working
// directory is the source tree the tests run in.
std::string data_dir() { return (source_root() / "tests" / "data").string(); }

// The first 1000 outputs for seed 1234, after the file's comment line.
std::vector<uint32_t> reference_outputs() {
    // Returns an empty vector when the file cannot be opened, so the size check in the test fails
    // and reports the directory.
    std::vector<uint32_t> values;
    std::string path = data_dir() + "/sfmt607-seed1234-u32.txt";
    FILE* f = fopen(path.c_str(), "r");
    if (!f) return values;
    char line[512];
    while (fgets(line, sizeof(line), f)) {
        // Comment lines starting with '#' and blank lines are skipped; each other line is read as
        // one decimal value.
        if (line[0] == '#' || line[0] == '\n') continue;
        values.push_back(uint32_t(strtoul(line, nullptr, 10)));
    }
    fclose(f);
    return values;
}

// The default seed of 1234 matches the reference file.
Random_ seeded(unsigned seed = 1234) {
    Random_ r;
    random_init(&r, seed);
    return r;
}

// Makes the next draw return `value` (the generator hands out state words in order).
void force_next_draw(Random_* r, uint32_t value) {
    // With idx at 0, the next draw reads state word 0 directly instead of regenerating the block.
    r->sfmt.idx = 0;
    r->sfmt.state[0].u[0] = value;
}

}  // namespace

TEST(Random, MatchesReferenceStreamForSeed1234) {
    std::vector<uint32_t> expect = reference_outputs();
    ASSERT_EQ(expect.size(), 1000u) << "reference file not found under " << data_dir();
    Random_ r = seeded();
    for (size_t i = 0; i < expect.size(); ++i) ASSERT_EQ(random_next_uint32(&r), expect[i]) << "output " << i;
}

TEST(Random, BlockRegeneratesOnFirstAndTwentyFirstDraw) {
    Random_ r = seeded();
    // A freshly seeded generator starts with idx at SFMT607_N32, so its first draw regenerates the
    // block before reading word 0.
    EXPECT_EQ(r.sfmt.idx, SFMT607_N32);
    EXPECT_EQ(r.has_cached, 0);
    random_next_uint32(&r);
    EXPECT_EQ(r.sfmt.idx, 1);
    for (int i = 1; i < 20; ++i) random_next_uint32(&r);
    EXPECT_EQ(r.sfmt.idx, 20);
    random_next_uint32(&r);
    // After 20 reads the block is used up, so the 21st draw regenerates it and reads word 0 again,
    // leaving idx at 1.
    EXPECT_EQ(r.sfmt.idx, 1);
}

TEST(Random, SameSeedSameStreamDifferentSeedDifferentStream) {
    Random_ a = seeded(), b = seeded(), c = seeded(1235);
    int differ = 0;
    for (int i = 0; i < 100; ++i) {
        uint32_t va = random_next_uint32(&a);
        ASSERT_EQ(va, random_next_uint32(&b));
        differ += va != random_next_uint32(&c);
    }
    // More than 90 of 100 outputs must differ, which leaves room for a few chance matches.
    EXPECT_GT(differ, 90);
}

TEST(Random, IntegerRange) {
    Random_ r = seeded(), ref = seeded();
    // Equal bounds: the bound itself, no draw.
    EXPECT_EQ(rand_in_range(&r, 5, 5), 5);
    EXPECT_EQ(rand_in_range(&r, -3, -3), -3);
    // Since idx is unchanged, the equal-bound calls consumed no draw.
    EXPECT_EQ(r.sfmt.idx, SFMT607_N32);

    struct Case {
        int lo, hi;
    };
    for (Case c : {Case{0, 1}, Case{10, 17}, Case{-5, 5}, Case{-100, -90}, Case{INT32_MIN, INT32_MAX}}) {
        // The span is taken in unsigned arithmetic, so INT32_MIN..INT32_MAX gives 4294967295
        // without overflow; for 10..17 the span is 7 and a draw of 23 yields 10 + 2 = 12, with hi
        // itself never returned.
        uint32_t span = uint32_t(c.hi) - uint32_t(c.lo);
        for (int i = 0; i < 200; ++i) {
            int64_t got = rand_in_range(&r, c.lo, c.hi);
            uint32_t draw = random_next_uint32(&ref);
            ASSERT_EQ(got, int64_t(c.lo) + int64_t(draw % span)) << c.lo << ".." << c.hi;
            ASSERT_GE(got, c.lo);
            ASSERT_LE(got, int64_t(c.hi) - 1);
        }
    }
    // Small ranges reach every value.
    std::vector<int> seen(7, 0);
    // The range 3..10 has seven values, indexed by the result minus 3.
    for (int i = 0; i < 1000; ++i) ++seen[size_t(rand_in_range(&r, 3, 10) - 3)];
    for (int n : seen) EXPECT_GT(n, 0);
}

TEST(Random, FloatRange) {
    Random_ r = seeded();
    EXPECT_EQ(rand_in_rangef(&r, 2, 2), 2.0f);
    EXPECT_EQ(r.sfmt.idx, SFMT607_N32);  // no draw

    struct Case {
        uint32_t draw;
        float lo, hi, expect;
    };
    // Draw 0 maps to lo and uint32_max to hi even when lo > hi (10..4 gives 10, then 4), and
    // 0x80000000 over 0..2 gives 1.
    for (Case c : {Case{0, -3, 7.5f, -3}, Case{uint32_max, -3, 7.5f, 7.5f}, Case{0, 10, 4, 10},
                   Case{uint32_max, 10, 4, 4}, Case{0x80000000u, 0, 2, 1}}) {
        force_next_draw(&r, c.draw);
        EXPECT_EQ(rand_in_rangef(&r, c.lo, c.hi), c.expect) << c.draw;
    }

    Random_ s = seeded();
    for (int i = 0; i < 1000; ++i) {
        float v = rand_in_rangef(&s, -1.5f, 0.25f);
        ASSERT_GE(v, -1.5f);
        ASSERT_LE(v, 0.25f);
    }
}

TEST(Random, GaussianPairUsesTwoDrawsAndCachesTheCosineHalf) {
    Random_ r = seeded(), ref = seeded();
    double r1 = random_next_uint32(&ref), r2 = random_next_uint32(&ref);
    // u1 is shifted up by one over 2^32 + 1, so it is never zero and the log stays finite; u2 lies
    // in [0, 1).
    double u1 = (r1 + 1) / 4294967297.0, u2 = r2 / 4294967296.0;
    double radius = std::sqrt(-2 * std::log(u1));

    // The first call of a pair returns the sine half and caches the cosine half, which the second
    // call returns without drawing.
    float first = random_next_gaussian(&r);
    EXPECT_EQ(r.has_cached, 1);
    EXPECT_EQ(r.sfmt.idx, 2);
    float second = random_next_gaussian(&r);
    EXPECT_EQ(r.has_cached, 0);
    EXPECT_EQ(r.sfmt.idx, 2);  // the cached half draws nothing
    EXPECT_NEAR(first, radius * std::sin(kTwoPi * u2), 1e-4);
    EXPECT_NEAR(second, radius * std::cos(kTwoPi * u2), 1e-4);

    random_next_gaussian(&r);  // third call starts a new pair
    EXPECT_EQ(r.sfmt.idx, 4);
}

TEST(Random, GaussianStaysFiniteAtExtremeDraws) {
    Random_ r = seeded();
    for (uint32_t draw : {0u, 1u, uint32_max}) {
        force_next_draw(&r, draw);
        // Because idx moves from 0 to 1, state word 1 supplies the pair's second draw.
        r.sfmt.state[0].u[1] = draw;  // the second uniform of the pair
        r.has_cached = 0;
        float s = random_next_gaussian(&r);
        float c = random_next_gaussian(&r);
        EXPECT_TRUE(std::isfinite(s)) << draw;
        EXPECT_TRUE(std::isfinite(c)) << draw;
        // Even a draw of 0 leaves the stored first uniform above zero.
        EXPECT_GT(r.cached_u1, 0.0f);
    }
}

TEST(Random, GaussianMomentsAreStandard) {
    Random_ r = seeded();
    const int n = 200000;
    double sum = 0, sum2 = 0;
    for (int i = 0; i < n; ++i) {
        double v = random_next_gaussian(&r);
        sum += v;
        sum2 += v * v;
    }
    double mean = sum / n, var = sum2 / n - mean * mean;
    EXPECT_NEAR(mean, 0.0, 0.01);
    // These tolerances are loose enough for 200000 samples at this fixed seed.
    EXPECT_NEAR(var, 1.0, 0.02);
}

TEST(Random, ShuffleIsASingleCycle) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Random_ r = seeded(seed);
        uint8_t two[2] = {0, 1};
        random_shuffle_bytes(&r, two, 2);
        // A two-element single cycle can only be a swap, and the only three-element single cycles
        // are these two rotations.
        EXPECT_EQ(two[0], 1);
        EXPECT_EQ(two[1], 0);

        uint8_t three[3] = {0, 1, 2};
        random_shuffle_bytes(&r, three, 3);
        std::vector<uint8_t> got(three, three + 3);
        EXPECT_TRUE(got == (std::vector<uint8_t>{1, 2, 0}) || got == (std::vector<uint8_t>{2, 0, 1}))
            << int(got[0]) << int(got[1]) << int(got[2]);

        // 256 values: a permutation whose cycle from 0 visits every position.
        uint8_t perm[256];
        for (int i = 0; i < 256; ++i) perm[i] = uint8_t(i);
        random_shuffle_bytes(&r, perm, 256);
        int length = 0, at = 0;
        do {
            at = perm[at];
            ++length;
        } while (at != 0 && length <= 256);
        EXPECT_EQ(length, 256) << "seed " << seed;
    }
}

TEST(Random, ShuffleDrawsOncePerStepAndNothingForTinyInputs) {
    Random_ r = seeded();
    uint8_t one[1] = {42};
    random_shuffle_bytes(&r, one, 1);
    random_shuffle_bytes(&r, one, 0);
    EXPECT_EQ(one[0], 42);
    // Sizes 0 and 1 leave idx untouched, so they consume no draw.
    EXPECT_EQ(r.sfmt.idx, SFMT607_N32);
    uint8_t five[5] = {0, 1, 2, 3, 4};
    random_shuffle_bytes(&r, five, 5);
    // Five elements need four steps, one draw each: the block is regenerated, then words 0 to 3
    // are read, leaving idx at 4.
    EXPECT_EQ(r.sfmt.idx, 4);
}
