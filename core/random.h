// Game-side random numbers: SFMT-607 (SIMD-oriented Fast Mersenne Twister,
// parameters 2-15-3-13-3:fdff37ff-ef7f3f7d-ff777b7d-7ff7fb2f) written in
// plain C++, plus integer and float ranges, a Box-Muller normal deviate that
// caches the second half of each pair, and an in-place byte shuffle.
// The 32-bit output order is the generator's standard one, so a seed gives
// the same sequence as the reference implementation. Every owner seeds with
// 1234, which keeps runs reproducible.
#pragma once

#include <cstdint>

constexpr uint32_t uint32_max = 0xFFFFFFFFu;  // divisor of the float draws

constexpr int SFMT607_N = 5;                // 128-bit words of state
constexpr int SFMT607_N32 = SFMT607_N * 4;  // the same, as 32-bit words

struct SfmtW128 {
    uint32_t u[4];  // u[0] is the least significant word
};

struct Sfmt607 {
    SfmtW128 state[SFMT607_N];
    int idx;  // next 32-bit word to hand out; SFMT607_N32 means "regenerate first"
};

void sfmt_init_gen_rand(Sfmt607* sfmt, uint32_t seed);  // seed; idx = N32
void sfmt_gen_rand_all(Sfmt607* sfmt);                  // next block of 20 words
uint32_t sfmt_genrand_uint32(Sfmt607* sfmt);            // one word, regenerating as needed

struct Random_ {
    Sfmt607 sfmt;
    int has_cached;   // 1 when the cosine half of the last pair is waiting
    float cached_u1;  // uniforms of the last Box-Muller pair
    float cached_u2;
};

void random_init(Random_* r, unsigned seed);
uint32_t random_next_uint32(Random_* r);                       // one raw draw
int rand_in_range(Random_* r, int lo, int hi);                 // [lo, hi-1]; lo == hi gives hi, no draw
float rand_in_rangef(Random_* r, float lo, float hi);          // [lo, hi]; lo == hi gives hi, no draw
float random_next_gaussian(Random_* r);                        // mean 0, deviation 1
void random_shuffle_bytes(Random_* r, uint8_t* bytes, int n);  // one cycle through all n places
