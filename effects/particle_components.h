// The stock particle components a sysdef table names: two activators, five
// initializers, three updaters and two terminators. Each has a few script
// properties (set through the table's `params`) and one rule over the
// particle arrays. g below is the position of the game object that owns the
// definition's CParticleSystem, read once per call; rectangles are relative
// to it.
//
// Random draws come from the definition's own generator, so a system built
// the same way and stepped the same way gives the same particles.
#pragma once

#include "core/color.h"
#include "core/rect.h"
#include "effects/psystem.h"

// Every slot alive, every update it is enabled (and once at init).
class PSAlwaysActivator : public ParticleActivator {
    ZREFLECTED
    explicit PSAlwaysActivator(SystemDefinition* def) : ParticleActivator(def) {}
    void activate(float dt) override;
};

// `rate` particles per second, from the lowest free slots up. Allowance
// that found no free slot is kept and spent as slots come free.
class PSConstantRateActivator : public ParticleActivator {
    ZREFLECTED
    float rate = 0.0f;
    float accumulator = 0.0f;  // seconds of unspent allowance
    explicit PSConstantRateActivator(SystemDefinition* def) : ParticleActivator(def) {}
    void activate(float dt) override;
};

// Whole-number positions in a box around g and whole-number velocities
// between minv and maxv; clears every slot's state at init. `initial` and
// `refresh` start as the empty box at g.
class PSBoxInitializer : public ParticleSystemInitializer {
    ZREFLECTED
    Rect_ initial = {0.0f, 0.0f, 0.0f, 0.0f};  // used by first_initialize
    Rect_ refresh = {0.0f, 0.0f, 0.0f, 0.0f};  // used by initialize
    Vector_ minv = {0.0f, 0.0f};
    Vector_ maxv = {0.0f, 0.0f};
    explicit PSBoxInitializer(SystemDefinition* def) : ParticleSystemInitializer(def) {}
    uint32_t required_features() const override { return PF_ACTIVE | PF_POSITION | PF_VELOCITY; }
    void first_initialize() override;
    void initialize() override;
};

// Life in [0, max_life] at init (staggering the first wave), then in
// [min_life, max_life].
class PSTimeInitializer : public ParticleSystemInitializer {
    ZREFLECTED
    float min_life = 0.2f;
    float max_life = 1.5f;
    explicit PSTimeInitializer(SystemDefinition* def) : ParticleSystemInitializer(def) {}
    uint32_t required_features() const override { return PF_ACTIVE | PF_LIFE; }
    void first_initialize() override;
    void initialize() override;
};

// Each channel drawn between min_color and max_color, in the order r, g, b, a.
class PSRandColorInitializer : public ParticleSystemInitializer {
    ZREFLECTED
    Color min_color = {1.0f, 1.0f, 1.0f, 0.0f};
    Color max_color = {1.0f, 1.0f, 1.0f, 1.0f};
    explicit PSRandColorInitializer(SystemDefinition* def) : ParticleSystemInitializer(def) {}
    uint32_t required_features() const override { return PF_ACTIVE | PF_COLOR; }
    void first_initialize() override;
    void initialize() override;
};

class PSRandScaleInitializer : public ParticleSystemInitializer {
    ZREFLECTED
    float min_scale = 0.0f;
    float max_scale = 1.0f;
    explicit PSRandScaleInitializer(SystemDefinition* def) : ParticleSystemInitializer(def) {}
    uint32_t required_features() const override { return PF_ACTIVE | PF_SCALE; }
    void first_initialize() override;
    void initialize() override;
};

// One colour for all; opaque white until set.
class PSConstColorInitializer : public ParticleSystemInitializer {
    ZREFLECTED
    Color color = {1.0f, 1.0f, 1.0f, 1.0f};
    explicit PSConstColorInitializer(SystemDefinition* def) : ParticleSystemInitializer(def) {}
    uint32_t required_features() const override { return PF_ACTIVE | PF_COLOR; }
    void first_initialize() override;
    void initialize() override;
};

// position += velocity dt (the velocity before this step), then
// velocity += acc dt.
class PSConstantAccelerationUpdater : public ParticleSystemUpdater {
    ZREFLECTED
    Vector_ acc = {0.0f, 0.0f};
    explicit PSConstantAccelerationUpdater(SystemDefinition* def) : ParticleSystemUpdater(def) {}
    uint32_t required_features() const override { return PF_POSITION | PF_VELOCITY; }
    void update(float dt) override;
};

// Runs life down by dt; then with k = e^(-life / time_constant), alpha is
// 1 - k and scale is k max_scale: a young particle is opaque and small, and
// fades out as it grows. time_constant starts at 1 second. A time_constant
// of 0 or less is a step instead of a curve: a particle with life left is
// opaque with scale 0, one without is transparent at max_scale (the limits
// of the curve as time_constant shrinks to 0), so nothing is divided by 0.
class PSTimeAlphaUpdater : public ParticleSystemUpdater {
    ZREFLECTED
    float time_constant = 1.0f;
    float max_scale = 1.0f;
    explicit PSTimeAlphaUpdater(SystemDefinition* def) : ParticleSystemUpdater(def) {}
    uint32_t required_features() const override { return PF_COLOR | PF_SCALE | PF_LIFE; }
    void update(float dt) override;
};

// Colour from a black body whose temperature falls linearly with life:
// start_temperature at life = max_life, end_temperature at life 0. Alpha is
// left alone. A max_life of 0 shows end_temperature throughout.
class PSFireColorUpdater : public ParticleSystemUpdater {
    ZREFLECTED
    float max_life = 1.0f;
    float start_temperature = 6000.0f;
    float end_temperature = 4000.0f;
    explicit PSFireColorUpdater(SystemDefinition* def) : ParticleSystemUpdater(def) {}
    uint32_t required_features() const override { return PF_COLOR | PF_LIFE; }
    void update(float dt) override;
};

// Frees every slot outside `rect` around g (a position on the edge stays).
// `rect` starts as (-1280, -720, 1280, 720): a screen's width and height
// each way.
class PSBoxTerminator : public ParticleSystemTerminator {
    ZREFLECTED
    Rect_ rect = {-1280.0f, -720.0f, 1280.0f, 720.0f};
    explicit PSBoxTerminator(SystemDefinition* def) : ParticleSystemTerminator(def) {}
    uint32_t required_features() const override { return PF_ACTIVE | PF_POSITION; }
    void terminateExpired() override;
};

// Frees every slot whose life is 0 or less.
class PSTimeTerminator : public ParticleSystemTerminator {
    ZREFLECTED
    explicit PSTimeTerminator(SystemDefinition* def) : ParticleSystemTerminator(def) {}
    uint32_t required_features() const override { return PF_ACTIVE | PF_LIFE; }
    void terminateExpired() override;
};
