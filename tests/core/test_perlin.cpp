// Perlin: the permutation comes from the seeded generator, samples are
// deterministic, bounded, zero on the integer lattice and not flat elsewhere.
#include <gtest/gtest.h>

#include <cmath>

#include "core/perlin.h"

namespace {

// Seeds a fresh generator with 1234 on every call, so two calls give identical permutations and
// the tests can compare separate instances sample for sample.
Perlin make_noise(Vector_ origin, Vector_ scale) {
    Random_ r;
    random_init(&r, 1234);
    Perlin p;
    perlin_init(&p, &r, &origin, &scale);
    return p;
}

}  // namespace

TEST(Perlin, PermutationIsShuffledAndRepeated) {
    Perlin p = make_noise({0, 0}, {1, 1});
    EXPECT_EQ(p.z, 0.0f);
    bool seen[256] = {};
    int fixed_points = 0;
    // Each of the 256 values must show up once, none may sit at its own index, and the upper half
    // must copy the lower half so lookups can run past 255 without wrapping the index.
    for (int i = 0; i < 256; ++i) {
        seen[p.perm[i]] = true;
        fixed_points += p.perm[i] == i;
        EXPECT_EQ(p.perm[256 + i], p.perm[i]);
    }
    for (bool s : seen) EXPECT_TRUE(s);
    // Zero fixed points is what a single-cycle shuffle of the whole table gives; the random tests
    // check that cycle property directly.
    EXPECT_EQ(fixed_points, 0);
}

TEST(Perlin, ZeroOnTheLatticeAfterOriginAndScale) {
    // Lattice points of the scaled grid: origin + k / scale.
    const Vector_ origin{10, -20}, scale{0.5f, 0.25f};
    Perlin p = make_noise(origin, scale);
    for (int kx = -300; kx <= 300; kx += 37) {
        for (int ky = -300; ky <= 300; ky += 41) {
            // With kx = 37 and scale.x = 0.5, x = 10 + 37 / 0.5 = 84: after undoing origin and
            // scale this lands exactly on lattice coordinate 37.
            Vector_ at{origin.x + kx / scale.x, origin.y + ky / scale.y};
            ASSERT_EQ(perlin_sample(&p, &at), 0.0f) << kx << "," << ky;
        }
    }
}

TEST(Perlin, DeterministicBoundedAndVaried) {
    Perlin a = make_noise({0, 0}, {0.05f, 0.05f});
    Perlin b = make_noise({0, 0}, {0.05f, 0.05f});
    float lo = 0, hi = 0;
    double sum_abs = 0;
    int n = 0;
    for (float y = -400; y < 400; y += 7.3f) {
        for (float x = -400; x < 400; x += 6.1f) {
            Vector_ v{x, y};
            float s = perlin_sample(&a, &v);
            ASSERT_EQ(s, perlin_sample(&b, &v));
            ASSERT_TRUE(std::isfinite(s));
            lo = std::min(lo, s);
            hi = std::max(hi, s);
            sum_abs += std::fabs(s);
            ++n;
        }
    }
    // The bounds leave 0.05 of slack beyond ±1 for float rounding.
    EXPECT_GE(lo, -1.05f);
    EXPECT_LE(hi, 1.05f);
    // A real field swings both ways and is not near zero on average.
    EXPECT_LT(lo, -0.3f);
    EXPECT_GT(hi, 0.3f);
    EXPECT_GT(sum_abs / n, 0.05);
}

TEST(Perlin, ContinuousAcrossCellBorders) {
    Perlin p = make_noise({0, 0}, {1, 1});
    // The borders include zero, negative cells and multiples of 256, where the cell index wraps
    // through the repeated permutation.
    for (float x : {-256.0f, -1.0f, 0.0f, 3.0f, 255.0f, 256.0f, 1000.0f}) {
        Vector_ before{x - 1e-3f, 0.37f}, after{x + 1e-3f, 0.37f};
        EXPECT_NEAR(perlin_sample(&p, &before), perlin_sample(&p, &after), 0.01f) << x;
    }
}

TEST(Perlin, RepeatsEvery256Cells) {
    Perlin p = make_noise({0, 0}, {1, 1});
    for (float x : {0.3f, 17.6f, -4.2f}) {
        // Both shifts are multiples of 256 at scale 1, so v and w fall in cells that map to the
        // same permutation entries.
        Vector_ v{x, 2.7f}, w{x + 256.0f, 2.7f - 512.0f};
        EXPECT_NEAR(perlin_sample(&p, &v), perlin_sample(&p, &w), 1e-4f) << x;
    }
}
