// Improved noise: each lattice corner hashes through `perm` to one of twelve
// edge gradients (sixteen cases, four repeated), the fractional offsets are
// eased with 6t^5 - 15t^4 + 10t^3, and the eight corner dot products are
// blended trilinearly. `perm` holds the permutation twice so that hash sums
// up to 511 need no wrap.
#include "core/perlin.h"

#include <cmath>

namespace {

float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

float lerp(float t, float a, float b) { return a + t * (b - a); }

float grad(int hash, float x, float y, float z) {
    int h = hash & 15;
    float u = h < 8 ? x : y;
    float v = h < 4 ? y : (h == 12 || h == 14) ? x : z;
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// Lattice cell of a coordinate, modulo 256. Reduced in float first so that a
// coordinate far outside int range never reaches an int conversion.
int cell(float floored) {
    if (!std::isfinite(floored)) return 0;
    return int(fmodf(floored, 256.0f)) & 255;
}

}  // namespace

void perlin_init(Perlin* p, Random_* random, const Vector_* origin, const Vector_* scale) {
    p->origin = *origin;
    p->scale = *scale;
    p->z = 0.0f;
    for (int i = 0; i < 256; ++i) p->perm[i] = uint8_t(i);
    random_shuffle_bytes(random, p->perm, 256);
    for (int i = 0; i < 256; ++i) p->perm[256 + i] = p->perm[i];
}

float perlin_sample(const Perlin* p, const Vector_* point) {
    float x = (point->x - p->origin.x) * p->scale.x;
    float y = (point->y - p->origin.y) * p->scale.y;
    float z = p->z;

    float fx = floorf(x), fy = floorf(y), fz = floorf(z);
    int X = cell(fx), Y = cell(fy), Z = cell(fz);
    x -= fx;
    y -= fy;
    z -= fz;
    float u = fade(x), v = fade(y), w = fade(z);

    const uint8_t* perm = p->perm;
    int A = perm[X] + Y, AA = perm[A] + Z, AB = perm[A + 1] + Z;
    int B = perm[X + 1] + Y, BA = perm[B] + Z, BB = perm[B + 1] + Z;

    return lerp(w,
                lerp(v, lerp(u, grad(perm[AA], x, y, z), grad(perm[BA], x - 1, y, z)),
                     lerp(u, grad(perm[AB], x, y - 1, z), grad(perm[BB], x - 1, y - 1, z))),
                lerp(v, lerp(u, grad(perm[AA + 1], x, y, z - 1), grad(perm[BA + 1], x - 1, y, z - 1)),
                     lerp(u, grad(perm[AB + 1], x, y - 1, z - 1), grad(perm[BB + 1], x - 1, y - 1, z - 1))));
}
