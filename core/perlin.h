// Gradient noise (Ken Perlin's improved noise, 2002) sampled on the plane
// z = 0, on a permutation drawn from a Random_. A sample point is shifted by
// `origin` and scaled by `scale` before the noise is evaluated; values lie
// roughly in [-1, 1] and are exactly 0 on the integer lattice.
#pragma once

#include <cstdint>

#include "core/random.h"
#include "core/vector.h"

struct Perlin {
    Vector_ origin;     // subtracted from the sample point
    Vector_ scale;      // multiplies the shifted point, per axis
    float z;            // third noise coordinate; 0
    uint8_t perm[512];  // a permutation of 0..255, then the same 256 bytes again
};

void perlin_init(Perlin* p, Random_* random, const Vector_* origin, const Vector_* scale);
float perlin_sample(const Perlin* p, const Vector_* point);
