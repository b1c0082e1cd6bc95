// The stock particle components. Each loops over the definition's arrays
// directly: components run over every slot every update, so the loops stay
// plain passes over contiguous floats and vectors.
#include "effects/particle_components.h"

#include <algorithm>
#include <cmath>

#include "effects/blackbody.h"

namespace {

// int(x): truncation toward zero, saturating instead of overflowing for
// values an int cannot hold (a script may set any number).
int to_int(float v) {
    // NaN is the only value for which v == v is false, so it maps to 0. Anything at or beyond
    // ±2147483520 is pinned there, so the conversion on the last line only sees values an int can
    // hold; 3.9 gives 3 and -3.9 gives -3.
    if (!(v == v)) return 0;
    if (v >= 2147483520.0f) return 2147483520;
    if (v <= -2147483520.0f) return -2147483520;
    return int(v);
}

// rand_int(lo, hi): an integer in [lo, hi), hi when they are equal; bounds
// given the wrong way round are taken the right way round.
int rand_int(Random_* r, int lo, int hi) {
    // Swapping first means rand_int(r, 5, 2) draws exactly as rand_int(r, 2, 5) would, so a box or
    // velocity range written backwards still gives that range.
    if (lo > hi) std::swap(lo, hi);
    return rand_in_range(r, lo, hi);
}

// Each bound is the origin plus the box edge, truncated separately: with g.x = 10.7 and a box from
// -3 to 3, x is drawn from to_int(7.7) = 7 up to to_int(13.7) = 13. Velocity bounds are not offset
// by g. The draws come in the order position x, position y, velocity x, velocity y, which fixes
// how the definition's generator advances for each slot.
void box_slot(SystemDefinition* def, const Rect_& box, const Vector_& g, const Vector_& minv,
              const Vector_& maxv, Vector_* pos, Vector_* vel) {
    Random_* r = &def->random;
    pos->x = float(rand_int(r, to_int(g.x + box.minx), to_int(g.x + box.maxx)));
    pos->y = float(rand_int(r, to_int(g.y + box.miny), to_int(g.y + box.maxy)));
    vel->x = float(rand_int(r, to_int(minv.x), to_int(maxv.x)));
    vel->y = float(rand_int(r, to_int(minv.y), to_int(maxv.y)));
}

// Four draws per call, one for each channel in the order r, g, b, a, each between the matching
// channels of lo and hi.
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
    // Returns before touching anything when disabled or when no component keeps the alive array.
    // dt is ignored: every slot, live or not, is set to 1 on each call, so a slot a terminator
    // freed comes back on the next activation.
    if (!enabled || !definition->supports_feature(PF_ACTIVE)) return;
    uint8_t* state = definition->system_featurech(PF_ACTIVE);
    std::fill(state, state + definition->capacity, uint8_t(1));
}

void PSConstantRateActivator::activate(float dt) {
    // A rate of 0 returns before dt is added, so the accumulator stays as it was. Otherwise the
    // allowance is kept in seconds, so fractions of a particle carry over between calls.
    if (rate == 0.0f || !definition->supports_feature(PF_ACTIVE)) return;
    accumulator += dt;
    // Never more than the pool holds, so a long backlog cannot overflow.
    const double want = std::floor(double(accumulator) * double(rate));
    // With rate 30 and dt 0.05 on an empty accumulator, want is floor(1.5) = 1. The negated test
    // also returns on NaN; while less than one particle is owed, the allowance keeps growing.
    if (!(want >= 1.0)) return;
    uint32_t n = want >= double(definition->capacity) ? definition->capacity : uint32_t(want);
    uint8_t* state = definition->system_featurech(PF_ACTIVE);
    uint32_t count = 0;
    // Scans from slot 0, so the lowest free slots fill first, and stops once n reaches 0 or the
    // pool ends; count can end below n when few slots are free.
    for (uint32_t i = 0; i < definition->capacity && n > 0; ++i) {
        if (state[i]) continue;
        state[i] = 1;
        --n;
        ++count;
    }
    // Only what was spent is taken off: in the example above one particle costs 1/30 s, leaving
    // about 0.0167 s. Allowance that found no free slot stays here for later calls.
    accumulator -= float(count) / rate;
}

// ---------------------------------------------------------------------------
// Initializers

void PSBoxInitializer::first_initialize() {
    // Places every slot in `initial` and sets every alive flag to 0, whatever it held, so after
    // this call no particle is live until an activator sets flags.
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

// Only free slots are placed again, now in `refresh` around where the game object is; live
// particles keep their position and velocity.
void PSBoxInitializer::initialize() {
    SystemDefinition* d = definition;
    const Vector_ g = d->origin();
    const uint8_t* state = d->system_featurech(PF_ACTIVE);
    Vector_* pos = d->system_featurev(PF_POSITION);
    Vector_* vel = d->system_featurev(PF_VELOCITY);
    for (uint32_t i = 0; i < d->capacity; ++i)
        if (!state[i]) box_slot(d, refresh, g, minv, maxv, &pos[i], &vel[i]);
}

void PSTimeInitializer::first_initialize() {
    // Runs over every slot without reading the alive flags; min_life is not used here.
    float* life = definition->system_featuref(PF_LIFE);
    for (uint32_t i = 0; i < definition->capacity; ++i)
        life[i] = rand_in_rangef(&definition->random, 0.0f, max_life);
}

// Only free slots get a new life, so a live particle's remaining life is never reset.
void PSTimeInitializer::initialize() {
    const uint8_t* state = definition->system_featurech(PF_ACTIVE);
    float* life = definition->system_featuref(PF_LIFE);
    for (uint32_t i = 0; i < definition->capacity; ++i)
        if (!state[i]) life[i] = rand_in_rangef(&definition->random, min_life, max_life);
}

// Every slot, free or not, gets a colour as the system starts; initialize later touches only free
// slots.
void PSRandColorInitializer::first_initialize() {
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

// Every slot gets one draw at start; initialize below redraws only free slots.
void PSRandScaleInitializer::first_initialize() {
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

// std::fill copies the one colour into all capacity slots; initialize below rewrites only free
// ones, so a colour changed while running reaches live particles only once they are freed and
// placed again.
void PSConstColorInitializer::first_initialize() {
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
    // acc times dt is the same for every slot, so it is worked out once per call.
    const float ax = acc.x * dt, ay = acc.y * dt;
    for (uint32_t i = 0, n = definition->capacity; i < n; ++i) {
        // Position moves by the old velocity before the velocity changes: with vel.x 10, acc.x -20
        // and dt 0.5, x gains 5 and vel.x ends at 0. Free slots move too, since the loop ignores
        // the alive flags.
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
    // Written as a negated test, so NaN also takes the step branch along with 0 and negatives.
    if (!(time_constant > 0.0f)) {
        for (uint32_t i = 0; i < n; ++i) {
            life[i] -= dt;
            // Life is compared after it is run down, so a particle whose life reaches exactly 0 in
            // this step is already transparent.
            const bool living = life[i] > 0.0f;
            color[i].a = living ? 1.0f : 0.0f;
            scale[i] = living ? 0.0f : max_scale;
        }
        return;
    }
    const double rate = -1.0 / double(time_constant);
    for (uint32_t i = 0; i < n; ++i) {
        // Life falls for every slot, live or free, so a free slot's life keeps sinking below 0
        // until an initializer draws a new one.
        life[i] -= dt;
        // With time_constant 1 and max_scale 1, life 2 gives k = e^-2 ≈ 0.135, so alpha ≈ 0.865
        // and scale ≈ 0.135; at life 0, k is 1, alpha 0 and scale 1.
        const double k = std::exp(double(life[i]) * rate);
        color[i].a = float(1.0 - k);
        scale[i] = float(k * double(max_scale));
    }
}

void PSFireColorUpdater::update(float) {
    const float* life = definition->system_featuref(PF_LIFE);
    Color* color = definition->system_featurec(PF_COLOR);
    // With the defaults (6000 K, 4000 K, max_life 1) the slope is 2000 K per second of life, so
    // life 0.5 gives 5000 K. A max_life of 0 makes the slope 0 instead of a division by 0. Life
    // above max_life carries the line past start_temperature: life 1.5 gives 7000 K.
    const float slope = max_life != 0.0f ? (start_temperature - end_temperature) / max_life : 0.0f;
    float rgb[3];
    for (uint32_t i = 0, n = definition->capacity; i < n; ++i) {
        // color_for_temp fills rgb; only r, g and b are copied out, so the alpha set by other
        // components stays. Every slot is coloured, free or not.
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
    // Edges are shifted by the origin once per call: with g at (100, 0) and the default rect, x
    // stays alive within -1180 to 1380.
    const float minx = g.x + rect.minx, maxx = g.x + rect.maxx;
    const float miny = g.y + rect.miny, maxy = g.y + rect.maxy;
    for (uint32_t i = 0, n = definition->capacity; i < n; ++i)
        if (pos[i].x < minx || pos[i].x > maxx || pos[i].y < miny || pos[i].y > maxy) state[i] = 0;
}

void PSTimeTerminator::terminateExpired() {
    // Only clears flags and never sets any, so it depends on whichever updater runs life down.
    uint8_t* state = definition->system_featurech(PF_ACTIVE);
    const float* life = definition->system_featuref(PF_LIFE);
    for (uint32_t i = 0, n = definition->capacity; i < n; ++i)
        if (life[i] <= 0.0f) state[i] = 0;
}

// ---------------------------------------------------------------------------
// Script surfaces: made only by a definition, which is their argument.

#define ZPARTICLE_FACTORY(C) \
    Object* C::CreateInstance(Object* owner) { return new C(static_cast<SystemDefinition*>(owner)); }

// Each expansion defines CreateInstance for one component, casting the owner to SystemDefinition
// without a check and passing it to the constructor, so the component's `definition` is that
// owner.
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

ZCLASS_OWN_FACTORY(PSAlwaysActivator, ParticleActivator,
                   "Brings every free particle to life every update, and all of them as the "
                   "system starts: a freed particle is reborn at once. The activator of a "
                   "definition table that names none. It needs a part that keeps the particles' "
                   "alive flags (every stock initializer and terminator does); without one it "
                   "does nothing.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSConstantRateActivator, ParticleActivator,
                   "Brings `rate` free particles to life a second, lowest slots first; what "
                   "finds no free particle waits until some come free. None come to life as "
                   "the system starts.")
    ZPROPERTY(rate, "Particles a second; 0 (the default) or less brings none to life.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSBoxInitializer, ParticleSystemInitializer,
                   "Places particles in a box around the game object with a velocity in a "
                   "range, all in whole numbers: fractions are dropped and each upper bound is "
                   "left out unless it equals the lower one. As the system starts it also marks "
                   "every particle free. Only PSConstantAccelerationUpdater moves particles by "
                   "their velocity.")
    ZPROPERTY(initial,
              "Box, relative to the game object, for the particles placed as the system starts; "
              "{0, 0, 0, 0} by default. Only PSAlwaysActivator brings those to life: with "
              "PSConstantRateActivator every particle is placed by `refresh` first.")
    ZPROPERTY(refresh,
              "Box, relative to the game object where it is now, for the free particles placed "
              "each update, ready to come to life; {0, 0, 0, 0} by default.")
    ZPROPERTY(minv,
              "Lowest velocity on each axis, in units a second; {0, 0} by default. Bounds given "
              "the wrong way round are swapped.")
    ZPROPERTY(maxv, "Highest velocity on each axis (left out), in units a second; {0, 0} by default.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSTimeInitializer, ParticleSystemInitializer,
                   "Gives particles a life in seconds: as the system starts between 0 and "
                   "`max_life` (so the first wave does not end at once), later between "
                   "`min_life` and `max_life`. Only PSTimeAlphaUpdater runs life down; "
                   "PSTimeTerminator frees particles whose life is over.")
    ZPROPERTY(min_life, "Shortest life, in seconds; 0.2 by default.")
    ZPROPERTY(max_life, "Longest life, in seconds; 1.5 by default.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSRandColorInitializer, ParticleSystemInitializer,
                   "Gives particles a colour whose red, green, blue and alpha are each drawn "
                   "between `min_color` and `max_color`.")
    ZPROPERTY(min_color, "Lowest of each channel; {1, 1, 1, 0} by default.")
    ZPROPERTY(max_color, "Highest of each channel; opaque white by default.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSRandScaleInitializer, ParticleSystemInitializer,
                   "Gives particles a size factor drawn between `min_scale` and `max_scale`; "
                   "PSC_E2SystemRenderer draws it, and PSTimeAlphaUpdater overwrites it.")
    ZPROPERTY(min_scale, "Smallest size factor; 0 by default.")
    ZPROPERTY(max_scale, "Largest size factor; 1 by default.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSConstColorInitializer, ParticleSystemInitializer,
                   "Gives every particle the same colour.")
    ZPROPERTY(color, "The colour; opaque white by default.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSConstantAccelerationUpdater, ParticleSystemUpdater,
                   "Moves every particle by its velocity, then adds `acc` to the velocity, each "
                   "update; without it particles stay where they were placed.")
    ZPROPERTY(acc, "Acceleration in units a second per second; {0, 0} by default.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSTimeAlphaUpdater, ParticleSystemUpdater,
                   "Runs every particle's life down by the update's seconds, then sets its "
                   "alpha to 1 - k and its size factor to k times `max_scale`, where k is "
                   "e^(-life / `time_constant`): a particle with much life left is opaque and "
                   "small, and fades out as it grows. It overwrites the alpha and size that "
                   "initializers gave, and is the only stock part that runs life down.")
    ZPROPERTY(time_constant,
              "Seconds: the larger, the earlier in its life a particle starts to fade. 1 by "
              "default; 0 or less makes a particle opaque at size 0 while it has life, then "
              "transparent at `max_scale`.")
    ZPROPERTY(max_scale, "The size factor a particle reaches as its life runs out; 1 by default.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSFireColorUpdater, ParticleSystemUpdater,
                   "Colours particles like a cooling black body: the temperature falls evenly "
                   "from `start_temperature` at life `max_life` to `end_temperature` at life 0. "
                   "Alpha is left alone. Below 500 K is black; below 0 K or above 12000 K "
                   "shows as magenta.")
    ZPROPERTY(max_life,
              "The life, in seconds, at which the colour is `start_temperature`; 1 by default. "
              "0 shows `end_temperature` throughout.")
    ZPROPERTY(start_temperature, "Temperature in kelvin at life `max_life`; 6000 by default.")
    ZPROPERTY(end_temperature, "Temperature in kelvin at life 0; 4000 by default.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSBoxTerminator, ParticleSystemTerminator,
                   "Frees every particle outside `rect` around the game object; one on the "
                   "edge stays.")
    ZPROPERTY(rect,
              "Box relative to the game object where it is now; {-1280, -720, 1280, 720} by "
              "default.")
ZCLASS_END
ZCLASS_OWN_FACTORY(PSTimeTerminator, ParticleSystemTerminator,
                   "Frees every particle whose life is 0 or less. Only PSTimeAlphaUpdater runs "
                   "life down: without it a life stays as PSTimeInitializer gave it.")
ZCLASS_END
