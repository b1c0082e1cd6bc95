// The stock particle components. Each loops over the definition's arrays
// directly: components run over every slot every update, so the loops stay
// plain passes over contiguous floats and vectors.
#include "effects/particle_components.h"

#include <algorithm>
#include <cmath>

#include "effects/color.h"

namespace {

// int(x): truncation toward zero, saturating instead of overflowing for
// values an int cannot hold (a script may set any number).
int to_int(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return int(v);
}

// rand_int(lo, hi): an integer in [lo, hi), hi when they are equal; bounds
// given the wrong way round are taken the right way round.
int rand_int(Random_* r, int lo, int hi) {
    if (lo > hi) std::swap(lo, hi);
    return rand_in_range(r, lo, hi);
}

void box_slot(SystemDefinition* def, const Rect_& box, const Vector_& g, const Vector_& minv,
              const Vector_& maxv, Vector_* pos, Vector_* vel) {
    Random_* r = &def->random;
    pos->x = float(rand_int(r, to_int(g.x + box.minx), to_int(g.x + box.maxx)));
    pos->y = float(rand_int(r, to_int(g.y + box.miny), to_int(g.y + box.maxy)));
    vel->x = float(rand_int(r, to_int(minv.x), to_int(maxv.x)));
    vel->y = float(rand_int(r, to_int(minv.y), to_int(maxv.y)));
}

void rand_color(Random_* r, const Color& lo, const Color& hi, Color* out) {
    out->r = rand_in_rangef(r, lo.r, hi.r);
    out->g = rand_in_rangef(r, lo.g, hi.g);
    out->b = rand_in_rangef(r, lo.b, hi.b);
    out->a = rand_in_rangef(r, lo.a, hi.a);
}

}  // namespace

// ---------------------------------------------------------------------------
// Activators

// Activators declare no feature: in a system whose components keep no
// state array there is nothing to bring to life.
void PSAlwaysActivator::activate(float) {
    if (!enabled || !definition->supports_feature(PF_ACTIVE)) return;
    uint8_t* state = definition->system_featurech(PF_ACTIVE);
    std::fill(state, state + definition->capacity, uint8_t(1));
}

void PSConstantRateActivator::activate(float dt) {
    if (rate == 0.0f || !definition->supports_feature(PF_ACTIVE)) return;
    accumulator += dt;
    // Never more than the pool holds, so a long backlog cannot overflow.
    const double want = std::floor(double(accumulator) * double(rate));
    if (!(want >= 1.0)) return;
    uint32_t n = want >= double(definition->capacity) ? definition->capacity : uint32_t(want);
    uint8_t* state = definition->system_featurech(PF_ACTIVE);
    uint32_t count = 0;
    for (uint32_t i = 0; i < definition->capacity && n > 0; ++i) {
        if (state[i]) continue;
        state[i] = 1;
        --n;
        ++count;
    }
    accumulator -= float(count) / rate;
}

// ---------------------------------------------------------------------------
// Initializers

void PSBoxInitializer::firstInitialize() {
    SystemDefinition* d = definition;
    const Vector_ g = d->origin();
    uint8_t* state = d->system_featurech(PF_ACTIVE);
    Vector_* pos = d->system_featurev(PF_POSITION);
    Vector_* vel = d->system_featurev(PF_VELOCITY);
    for (uint32_t i = 0; i < d->capacity; ++i) {
        box_slot(d, initial, g, minv, maxv, &pos[i], &vel[i]);
        state[i] = 0;
    }
}

void PSBoxInitializer::initialize() {
    SystemDefinition* d = definition;
    const Vector_ g = d->origin();
    const uint8_t* state = d->system_featurech(PF_ACTIVE);
    Vector_* pos = d->system_featurev(PF_POSITION);
    Vector_* vel = d->system_featurev(PF_VELOCITY);
    for (uint32_t i = 0; i < d->capacity; ++i)
        if (!state[i]) box_slot(d, refresh, g, minv, maxv, &pos[i], &vel[i]);
}

void PSTimeInitializer::firstInitialize() {
    float* life = definition->system_featuref(PF_LIFE);
    for (uint32_t i = 0; i < definition->capacity; ++i)
        life[i] = rand_in_rangef(&definition->random, 0.0f, max_life);
}

void PSTimeInitializer::initialize() {
    const uint8_t* state = definition->system_featurech(PF_ACTIVE);
    float* life = definition->system_featuref(PF_LIFE);
    for (uint32_t i = 0; i < definition->capacity; ++i)
        if (!state[i]) life[i] = rand_in_rangef(&definition->random, min_life, max_life);
}

void PSRandColorInitializer::firstInitialize() {
    Color* color = definition->system_featurec(PF_COLOR);
    for (uint32_t i = 0; i < definition->capacity; ++i)
        rand_color(&definition->random, min_color, max_color, &color[i]);
}

void PSRandColorInitializer::initialize() {
    const uint8_t* state = definition->system_featurech(PF_ACTIVE);
    Color* color = definition->system_featurec(PF_COLOR);
    for (uint32_t i = 0; i < definition->capacity; ++i)
        if (!state[i]) rand_color(&definition->random, min_color, max_color, &color[i]);
}

void PSRandScaleInitializer::firstInitialize() {
    float* scale = definition->system_featuref(PF_SCALE);
    for (uint32_t i = 0; i < definition->capacity; ++i)
        scale[i] = rand_in_rangef(&definition->random, min_scale, max_scale);
}

void PSRandScaleInitializer::initialize() {
    const uint8_t* state = definition->system_featurech(PF_ACTIVE);
    float* scale = definition->system_featuref(PF_SCALE);
    for (uint32_t i = 0; i < definition->capacity; ++i)
        if (!state[i]) scale[i] = rand_in_rangef(&definition->random, min_scale, max_scale);
}

void PSConstColorInitializer::firstInitialize() {
    Color* c = definition->system_featurec(PF_COLOR);
    std::fill(c, c + definition->capacity, color);
}

void PSConstColorInitializer::initialize() {
    const uint8_t* state = definition->system_featurech(PF_ACTIVE);
    Color* c = definition->system_featurec(PF_COLOR);
    for (uint32_t i = 0; i < definition->capacity; ++i)
        if (!state[i]) c[i] = color;
}

// ---------------------------------------------------------------------------
// Updaters

void PSConstantAccelerationUpdater::update(float dt) {
    Vector_* pos = definition->system_featurev(PF_POSITION);
    Vector_* vel = definition->system_featurev(PF_VELOCITY);
    const float ax = acc.x * dt, ay = acc.y * dt;
    for (uint32_t i = 0, n = definition->capacity; i < n; ++i) {
        pos[i].x += vel[i].x * dt;
        pos[i].y += vel[i].y * dt;
        vel[i].x += ax;
        vel[i].y += ay;
    }
}

void PSTimeAlphaUpdater::update(float dt) {
    float* life = definition->system_featuref(PF_LIFE);
    float* scale = definition->system_featuref(PF_SCALE);
    Color* color = definition->system_featurec(PF_COLOR);
    const uint32_t n = definition->capacity;
    if (!(time_constant > 0.0f)) {
        for (uint32_t i = 0; i < n; ++i) {
            life[i] -= dt;
            const bool living = life[i] > 0.0f;
            color[i].a = living ? 1.0f : 0.0f;
            scale[i] = living ? 0.0f : max_scale;
        }
        return;
    }
    const double rate = -1.0 / double(time_constant);
    for (uint32_t i = 0; i < n; ++i) {
        life[i] -= dt;
        const double k = std::exp(double(life[i]) * rate);
        color[i].a = float(1.0 - k);
        scale[i] = float(k * double(max_scale));
    }
}

void PSFireColorUpdater::update(float) {
    const float* life = definition->system_featuref(PF_LIFE);
    Color* color = definition->system_featurec(PF_COLOR);
    const float slope = max_life != 0.0f ? (start_temperature - end_temperature) / max_life : 0.0f;
    float rgb[3];
    for (uint32_t i = 0, n = definition->capacity; i < n; ++i) {
        color_for_temp(end_temperature + slope * life[i], rgb);
        color[i].r = rgb[0];
        color[i].g = rgb[1];
        color[i].b = rgb[2];
    }
}

// ---------------------------------------------------------------------------
// Terminators

void PSBoxTerminator::terminateExpired() {
    const Vector_ g = definition->origin();
    uint8_t* state = definition->system_featurech(PF_ACTIVE);
    const Vector_* pos = definition->system_featurev(PF_POSITION);
    const float minx = g.x + rect.minx, maxx = g.x + rect.maxx;
    const float miny = g.y + rect.miny, maxy = g.y + rect.maxy;
    for (uint32_t i = 0, n = definition->capacity; i < n; ++i)
        if (pos[i].x < minx || pos[i].x > maxx || pos[i].y < miny || pos[i].y > maxy) state[i] = 0;
}

void PSTimeTerminator::terminateExpired() {
    uint8_t* state = definition->system_featurech(PF_ACTIVE);
    const float* life = definition->system_featuref(PF_LIFE);
    for (uint32_t i = 0, n = definition->capacity; i < n; ++i)
        if (life[i] <= 0.0f) state[i] = 0;
}

// ---------------------------------------------------------------------------
// Script surfaces: made only by a definition, which is their argument.

#define ZPARTICLE_FACTORY(C) \
    Object* C::CreateInstance(Object* owner) { return new C(static_cast<SystemDefinition*>(owner)); }

ZPARTICLE_FACTORY(PSAlwaysActivator)
ZPARTICLE_FACTORY(PSConstantRateActivator)
ZPARTICLE_FACTORY(PSBoxInitializer)
ZPARTICLE_FACTORY(PSTimeInitializer)
ZPARTICLE_FACTORY(PSRandColorInitializer)
ZPARTICLE_FACTORY(PSRandScaleInitializer)
ZPARTICLE_FACTORY(PSConstColorInitializer)
ZPARTICLE_FACTORY(PSConstantAccelerationUpdater)
ZPARTICLE_FACTORY(PSTimeAlphaUpdater)
ZPARTICLE_FACTORY(PSFireColorUpdater)
ZPARTICLE_FACTORY(PSBoxTerminator)
ZPARTICLE_FACTORY(PSTimeTerminator)

ZCLASS_OWN_FACTORY(PSAlwaysActivator, ParticleActivator)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSConstantRateActivator, ParticleActivator)
    ZPROPERTY(rate)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSBoxInitializer, ParticleSystemInitializer)
    ZPROPERTY(initial)
    ZPROPERTY(refresh)
    ZPROPERTY(minv)
    ZPROPERTY(maxv)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSTimeInitializer, ParticleSystemInitializer)
    ZPROPERTY(min_life)
    ZPROPERTY(max_life)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSRandColorInitializer, ParticleSystemInitializer)
    ZPROPERTY(min_color)
    ZPROPERTY(max_color)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSRandScaleInitializer, ParticleSystemInitializer)
    ZPROPERTY(min_scale)
    ZPROPERTY(max_scale)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSConstColorInitializer, ParticleSystemInitializer)
    ZPROPERTY(color)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSConstantAccelerationUpdater, ParticleSystemUpdater)
    ZPROPERTY(acc)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSTimeAlphaUpdater, ParticleSystemUpdater)
    ZPROPERTY(time_constant)
    ZPROPERTY(max_scale)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSFireColorUpdater, ParticleSystemUpdater)
    ZPROPERTY(max_life)
    ZPROPERTY(start_temperature)
    ZPROPERTY(end_temperature)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSBoxTerminator, ParticleSystemTerminator)
    ZPROPERTY(rect)
ZCLASS_END
ZCLASS_OWN_FACTORY(PSTimeTerminator, ParticleSystemTerminator)
ZCLASS_END
