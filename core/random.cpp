// SFMT-607 and the draws built on it.
//
// State: 5 words of 128 bits, each handled as four 32-bit lanes (u[0] least
// significant). One block step rewrites every 128-bit word with
//   r = a ^ (a <<128 SL2*8) ^ ((b >>32 SR1) & MSK) ^ (c >>128 SR2*8) ^ (d <<32 SL1)
// where a is the word itself, b the word POS1 ahead (cyclically), c and d the
// two most recently written words. The 32-bit outputs are the lanes in
// memory order.
#include "core/random.h"

#include <cmath>

namespace {

constexpr int POS1 = 2;
constexpr int SL1 = 15;
constexpr int SL2 = 3;  // bytes
constexpr int SR1 = 13;
constexpr int SR2 = 3;  // bytes
constexpr uint32_t MSK[4] = {0xfdff37ffu, 0xef7f3f7du, 0xff777b7du, 0x7ff7fb2fu};
constexpr uint32_t PARITY[4] = {0x00000001u, 0x00000000u, 0x00000000u, 0x5986f054u};

// 128-bit shift left by `bytes` bytes, done on two 64-bit halves.
SfmtW128 lshift128(const SfmtW128& in, int bytes) {
    uint64_t th = (uint64_t(in.u[3]) << 32) | in.u[2];
    uint64_t tl = (uint64_t(in.u[1]) << 32) | in.u[0];
    uint64_t oh = (th << (bytes * 8)) | (tl >> (64 - bytes * 8));
    uint64_t ol = tl << (bytes * 8);
    return SfmtW128{{uint32_t(ol), uint32_t(ol >> 32), uint32_t(oh), uint32_t(oh >> 32)}};
}

SfmtW128 rshift128(const SfmtW128& in, int bytes) {
    uint64_t th = (uint64_t(in.u[3]) << 32) | in.u[2];
    uint64_t tl = (uint64_t(in.u[1]) << 32) | in.u[0];
    uint64_t oh = th >> (bytes * 8);
    uint64_t ol = (tl >> (bytes * 8)) | (th << (64 - bytes * 8));
    return SfmtW128{{uint32_t(ol), uint32_t(ol >> 32), uint32_t(oh), uint32_t(oh >> 32)}};
}

void do_recursion(SfmtW128* r, const SfmtW128& a, const SfmtW128& b, const SfmtW128& c, const SfmtW128& d) {
    SfmtW128 x = lshift128(a, SL2);
    SfmtW128 y = rshift128(c, SR2);
    for (int i = 0; i < 4; ++i)
        r->u[i] = a.u[i] ^ x.u[i] ^ ((b.u[i] >> SR1) & MSK[i]) ^ y.u[i] ^ (d.u[i] << SL1);
}

// The parity check guarantees the full period 2^607 - 1: when the inner
// product of the first 128 bits with the parity vector is even, flip the
// lowest bit of the state that the parity vector selects.
void period_certification(Sfmt607* sfmt) {
    uint32_t* w = sfmt->state[0].u;
    uint32_t inner = 0;
    for (int i = 0; i < 4; ++i) inner ^= w[i] & PARITY[i];
    for (int i = 16; i > 0; i >>= 1) inner ^= inner >> i;
    if (inner & 1) return;
    for (int i = 0; i < 4; ++i) {
        for (int bit = 0; bit < 32; ++bit) {
            uint32_t work = 1u << bit;
            if (work & PARITY[i]) {
                w[i] ^= work;
                return;
            }
        }
    }
}

}  // namespace

void sfmt_init_gen_rand(Sfmt607* sfmt, uint32_t seed) {
    // Words are addressed lane by lane across the 128-bit words, in order.
    auto word = [sfmt](int i) -> uint32_t& { return sfmt->state[i / 4].u[i % 4]; };
    word(0) = seed;
    for (int i = 1; i < SFMT607_N32; ++i) {
        uint32_t prev = word(i - 1);
        word(i) = 1812433253u * (prev ^ (prev >> 30)) + uint32_t(i);
    }
    sfmt->idx = SFMT607_N32;
    period_certification(sfmt);
}

void sfmt_gen_rand_all(Sfmt607* sfmt) {
    SfmtW128* s = sfmt->state;
    const SfmtW128* r1 = &s[SFMT607_N - 2];
    const SfmtW128* r2 = &s[SFMT607_N - 1];
    for (int i = 0; i < SFMT607_N; ++i) {
        // `b` runs POS1 ahead and wraps into words already rewritten this pass.
        const SfmtW128& b = s[(i + POS1) % SFMT607_N];
        do_recursion(&s[i], s[i], b, *r1, *r2);
        r1 = r2;
        r2 = &s[i];
    }
}

uint32_t sfmt_genrand_uint32(Sfmt607* sfmt) {
    if (sfmt->idx >= SFMT607_N32) {
        sfmt_gen_rand_all(sfmt);
        sfmt->idx = 0;
    }
    uint32_t v = sfmt->state[sfmt->idx / 4].u[sfmt->idx % 4];
    ++sfmt->idx;
    return v;
}

void random_init(Random_* r, unsigned seed) {
    sfmt_init_gen_rand(&r->sfmt, seed);
    r->has_cached = 0;
    r->cached_u1 = 0.0f;
    r->cached_u2 = 0.0f;
}

uint32_t random_next_uint32(Random_* r) { return sfmt_genrand_uint32(&r->sfmt); }

int rand_in_range(Random_* r, int lo, int hi) {
    if (lo == hi) return hi;
    // Unsigned arithmetic throughout: hi - lo may not fit an int, and the
    // modulus is defined on the unsigned draw.
    uint32_t span = uint32_t(hi) - uint32_t(lo);
    uint32_t v = random_next_uint32(r) % span;
    return int(uint32_t(lo) + v);
}

float rand_in_rangef(Random_* r, float lo, float hi) {
    float d = hi - lo;
    if (d == 0.0f) return hi;
    float t = float(double(random_next_uint32(r)) / double(uint32_max));  // [0, 1]
    return lo + d * t;
}

float random_next_gaussian(Random_* r) {
    const double two_pi = 6.283185307179586;
    float result;
    if (!r->has_cached) {
        // u1 is kept away from 0 so the logarithm stays finite.
        double r1 = random_next_uint32(r);
        r->cached_u1 = float((r1 + 1.0) / (double(uint32_max) + 2.0));
        double r2 = random_next_uint32(r);
        r->cached_u2 = float(r2 / (double(uint32_max) + 1.0));
        double radius = sqrt(-2.0 * double(logf(r->cached_u1)));
        result = float(radius * double(sinf(float(two_pi * r->cached_u2))));
    } else {
        double radius = sqrt(-2.0 * double(logf(r->cached_u1)));
        result = float(radius * double(cosf(float(two_pi * r->cached_u2))));
    }
    r->has_cached = 1 - r->has_cached;
    return result;
}

void random_shuffle_bytes(Random_* r, uint8_t* bytes, int n) {
    // Sattolo's variant: j is always after i, so the permutation is one cycle.
    for (int i = 0; i < n - 1; ++i) {
        uint32_t v = random_next_uint32(r);
        int j = i + 1 + int(v % uint32_t(n - 1 - i));
        uint8_t t = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = t;
    }
}
