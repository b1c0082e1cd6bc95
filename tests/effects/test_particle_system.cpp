// The particle framework and its stock components: storage layout, the
// update order, fixed-seed stepping and each component's rule on the cases
// that tell a right rule from a nearly right one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "particle_fixture.h"

namespace {

// Each feature array starts at the sum of the earlier arrays' sizes, and each size is rounded up
// to a multiple of 8. With 5 particles, the 1-byte states take 5 bytes, padded to 8. The 8-byte
// positions then take 40, so the total is 48.
TEST(ParticleStorage, ArraysSitInBitOrderEachPaddedToEightBytes) {
    {
        BuiltDefinition d(5);
        d.def->features = PF_ACTIVE | PF_POSITION;
        EXPECT_EQ(d.def->system_offset(PF_ACTIVE), 0u);
        EXPECT_EQ(d.def->system_offset(PF_POSITION), 8u) << "5 state bytes round up to 8";
        EXPECT_EQ(d.def->features_size(), 8u + 40u);
    }
    {
        // With 13 particles, the state array rounds 13 up to 16 and the 4-byte lives round 52 up
        // to 56, which gives the 72 checked below.
        BuiltDefinition d(13);
        d.add<PSTimeTerminator>();  // state and life: bits 2 and 1024
        EXPECT_EQ(d.def->features, uint32_t(PF_ACTIVE | PF_LIFE));
        EXPECT_EQ(d.def->features_size(), 16u + 56u);
        EXPECT_EQ(d.def->system_offset(PF_LIFE), 16u) << "life right after the state array";
    }
    {
        BuiltDefinition d(3);
        d.add<PSBoxInitializer>();
        d.add<PSRandColorInitializer>();
        d.add<PSTimeAlphaUpdater>();
        // 3 state bytes -> 8, 24 position, 24 velocity, 48 colour, 12 scale -> 16, then life.
        EXPECT_EQ(d.def->system_offset(PF_COLOR), 56u);
        // Scale sits at 56 + 48 colour bytes, and life at 104 + 16, where 12 scale bytes are
        // padded. The three lives add 12 bytes, padded to 16, giving 136.
        EXPECT_EQ(d.def->system_offset(PF_SCALE), 104u);
        EXPECT_EQ(d.def->system_offset(PF_LIFE), 120u);
        EXPECT_EQ(d.def->features_size(), 136u);
    }
}

// The expected masks are sums of feature bits, read off the tests above: 2 state, 4 position, 8
// velocity, 32 colour, 64 scale, 1024 life. The acceleration updater alone asks for no state
// array.
TEST(ParticleStorage, ComponentsDeclareTheFeaturesTheyUse) {
    struct Case {
        TypeInfo* type;
        uint32_t features;
    } cases[] = {
        {&PSBoxInitializer::Type, 14},       {&PSTimeInitializer::Type, 1026},
        {&PSRandColorInitializer::Type, 34}, {&PSConstColorInitializer::Type, 34},
        {&PSRandScaleInitializer::Type, 66}, {&PSConstantAccelerationUpdater::Type, 12},
        {&PSTimeAlphaUpdater::Type, 1120},   {&PSFireColorUpdater::Type, 1056},
        {&PSBoxTerminator::Type, 6},         {&PSTimeTerminator::Type, 1026},
    };
    // A fresh definition per case keeps one component's bits from adding to the next one's mask.
    for (const Case& c : cases) {
        BuiltDefinition d(4);
        d.def->add_component(c.type);
        EXPECT_EQ(d.def->features, c.features) << c.type->name();
    }
}

// A system without a state array (no component keeps one) runs its
// activators without touching memory it does not have.
TEST(ParticleStorage, ASystemWithoutComponentsRunsItsActivatorHarmlessly) {
    // No component is added, so the feature mask stays 0 and there is no state array for the
    // activators to write. A rate of 100 over 0.1 s still owes 10 particles with nowhere to put
    // them.
    BuiltDefinition d(10);
    d.def->init();
    d.def->update(0.1f);
    auto* rate = d.activator<PSConstantRateActivator>();
    rate->rate = 100.0f;
    d.def->update(0.1f);
    EXPECT_EQ(d.def->features, 0u);
}

// One particle is born each 0.1 s update with life 0.35 and velocity
// (10, 0) at the origin; it ages 0.1 an update and is freed on its fourth.
// So from the third update on, exactly three live, at x = 1, 2 and 3.
TEST(ParticleStepping, AFixedSystemGivesKnownCountsAndPositions) {
    BuiltDefinition d(20);
    auto* rate = d.activator<PSConstantRateActivator>();
    rate->rate = 10.0f;
    auto* box = d.add<PSBoxInitializer>();
    box->initial = box->refresh = {-0.5f, -0.5f, 0.5f, 0.5f};  // int() of each bound is 0
    box->minv = box->maxv = {10.0f, 0.0f};
    auto* life = d.add<PSTimeInitializer>();
    life->min_life = life->max_life = 0.35f;
    d.add<PSConstantAccelerationUpdater>();
    // This updater is also what ages life by dt, as the ordering test below relies on, so without
    // it the time terminator would never free anything.
    auto* alpha = d.add<PSTimeAlphaUpdater>();
    alpha->time_constant = 0.5f;
    d.add<PSTimeTerminator>();
    d.def->init();
    EXPECT_EQ(d.live(), 0) << "the box initializer clears every state at init";

    // A life of 0.35 runs 0.25, 0.15, 0.05 and then goes negative on the fourth update. So the
    // count climbs by one per birth until births and deaths balance at three.
    const int expected_live[] = {1, 2, 3, 3, 3, 3, 3, 3};
    for (int step = 0; step < 8; ++step) {
        d.def->update(0.1f);
        EXPECT_EQ(d.live(), expected_live[step]) << "after update " << step + 1;
    }
    // Freed slots are reused, so slot order says nothing about age. The x values are sorted, then
    // compared with one unit per update (10 × 0.1).
    std::vector<float> xs;
    const uint8_t* state = d.def->system_featurech(PF_ACTIVE);
    const Vector_* pos = d.def->system_featurev(PF_POSITION);
    for (uint32_t i = 0; i < d.def->capacity; ++i)
        if (state[i]) {
            xs.push_back(pos[i].x);
            EXPECT_EQ(pos[i].y, 0.0f);
        }
    std::sort(xs.begin(), xs.end());
    ASSERT_EQ(xs.size(), 3u);
    EXPECT_NEAR(xs[0], 1.0f, 1e-5);
    EXPECT_NEAR(xs[1], 2.0f, 1e-5);
    EXPECT_NEAR(xs[2], 3.0f, 1e-5);
}

// Random draws come from the definition's own generator, seeded 1234: two
// systems built and stepped alike hold the same bytes.
TEST(ParticleStepping, TheSameSystemSteppedAlikeGivesTheSameParticles) {
    // Both definitions get identical components, parameters and step sequences, so only the seeded
    // generator could make them differ.
    auto build = [](BuiltDefinition& d) {
        auto* box = d.add<PSBoxInitializer>();
        box->initial = box->refresh = {-20.0f, -10.0f, 20.0f, 10.0f};
        box->minv = {-30.0f, 0.0f};
        box->maxv = {30.0f, 50.0f};
        d.add<PSTimeInitializer>();
        d.add<PSRandColorInitializer>();
        d.add<PSRandScaleInitializer>();
        auto* acc = d.add<PSConstantAccelerationUpdater>();
        acc->acc = {0.0f, -9.0f};
        d.add<PSFireColorUpdater>();
        d.add<PSTimeAlphaUpdater>();
        d.add<PSBoxTerminator>()->rect = {-25.0f, -25.0f, 25.0f, 25.0f};
        d.add<PSTimeTerminator>();
        d.activator<PSConstantRateActivator>()->rate = 40.0f;
        d.def->init();
        for (int i = 0; i < 30; ++i) d.def->update(0.05f);
    };
    BuiltDefinition a(64), b(64);
    build(a);
    build(b);
    ASSERT_EQ(a.def->features_size(), b.def->features_size());
    // The comparison covers the whole feature block, free slots included, so every random draw
    // must match and not just the live particles.
    EXPECT_EQ(memcmp(a.def->data, b.def->data, a.def->features_size()), 0);
    EXPECT_GT(a.live(), 0);
    // Every live particle is inside the box terminator's rectangle.
    const uint8_t* state = a.def->system_featurech(PF_ACTIVE);
    const Vector_* pos = a.def->system_featurev(PF_POSITION);
    // Only x is checked against the ±25 rectangle; the test reads no y values.
    for (uint32_t i = 0; i < a.def->capacity; ++i)
        if (state[i]) {
            EXPECT_LE(std::fabs(pos[i].x), 25.0f);
        }
}

TEST(ParticleStepping, InitializersRunBeforeTheActivatorAndTerminatorsLast) {
    // A freed slot gets fresh values at the start of the next update, before
    // the always-activator brings it back: its life is refreshed, not stale.
    BuiltDefinition d(4);
    auto* life = d.add<PSTimeInitializer>();
    life->min_life = life->max_life = 0.15f;
    d.add<PSTimeAlphaUpdater>();
    d.add<PSTimeTerminator>();
    d.def->init();
    EXPECT_EQ(d.live(), 4) << "the always-activator brings the whole pool to life at init";
    float* l = d.def->system_featuref(PF_LIFE);
    // After one update of 0.1 these lives become −0.05, 0.15, −0.05, 0.15, so the terminator frees
    // slots 0 and 2.
    const float start[4] = {0.05f, 0.25f, 0.05f, 0.25f};
    for (int i = 0; i < 4; ++i) l[i] = start[i];
    // Aged by the updater, then the terminator frees slots 0 and 2 in the
    // same update.
    d.def->update(0.1f);
    EXPECT_EQ(d.live(), 2);
    // The freed slots get life 0.15 first, are revived, and age with the rest.
    d.def->update(0.1f);
    EXPECT_EQ(d.live(), 4);
    // Slots 1 and 3 go from 0.15 to 0.05, and slots 0 and 2 get a fresh 0.15 and then age to 0.05.
    // A stale −0.05 would have aged to −0.15 instead.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(l[i], 0.05f, 1e-6) << "slot " << i;
}

TEST(ParticleComponents, TheConstantRateActivatorKeepsAllowanceThatFoundNoSlot) {
    BuiltDefinition d(10);
    d.add<PSTimeTerminator>();  // gives the state array
    auto* rate = d.activator<PSConstantRateActivator>();
    rate->rate = 10.0f;
    d.def->init();
    uint8_t* state = d.def->system_featurech(PF_ACTIVE);
    float* life = d.def->system_featuref(PF_LIFE);
    for (int i = 0; i < 10; ++i) {
        state[i] = i < 7 ? 1 : 0;
        life[i] = 1.0f;
    }
    // At rate 10, one second owes 10 particles, but only 3 slots are free. The 7 left over are
    // kept as 7 / 10 = 0.7 s of allowance, not as a count.
    rate->activate(1.0f);
    EXPECT_EQ(d.live(), 10);
    EXPECT_NEAR(rate->accumulator, 0.7f, 1e-6);
    for (int i = 0; i < 5; ++i) state[i] = 0;
    // A dt of 0 still spends stored allowance: 0.7 s × 10 = 7 owed, 5 slots free, and 2 left,
    // which is 0.2 s.
    rate->activate(0.0f);
    EXPECT_EQ(d.live(), 10) << "five of the seven owed are spent at once";
    EXPECT_NEAR(rate->accumulator, 0.2f, 1e-6);

    rate->rate = 0.0f;
    // At rate 0 the stored allowance is neither spent nor grown, whatever the dt.
    rate->activate(5.0f);
    EXPECT_NEAR(rate->accumulator, 0.2f, 1e-6) << "rate 0 does not accumulate";
}

// With life taken after aging by dt, alpha = 1 − exp(−life/τ) and scale = max_scale·exp(−life/τ).
// For example, 0.6 − 0.1 = 0.5, and 0.5 / 0.5 = 1 gives 1 − e⁻¹ and 2e⁻¹. For τ ≤ 0 the curve
// becomes a step on whether any life is left.
TEST(ParticleComponents, TimeAlphaFollowsTheCurveAndStepsWithoutAConstant) {
    struct Case {
        float time_constant;
        float life_before;
        float dt;
        float alpha;
        float scale;  // with max_scale 2
    } cases[] = {
        {0.5f, 0.6f, 0.1f, float(1.0 - std::exp(-1.0)), float(2.0 * std::exp(-1.0))},
        {1.0f, 0.0f, 0.0f, 0.0f, 2.0f},
        {0.0f, 0.3f, 0.1f, 1.0f, 0.0f},   // life left: opaque, not grown
        {0.0f, 0.1f, 0.1f, 0.0f, 2.0f},   // life run out: transparent at full size
        {-1.0f, 0.5f, 0.1f, 1.0f, 0.0f},  // a negative constant steps too
    };
    for (const Case& c : cases) {
        BuiltDefinition d(1);
        auto* u = d.add<PSTimeAlphaUpdater>();
        u->time_constant = c.time_constant;
        u->max_scale = 2.0f;
        d.def->init();
        d.def->system_featuref(PF_LIFE)[0] = c.life_before;
        // Only the updater is called, not the definition's update, so no activator or terminator
        // acts on the slot between set-up and the check.
        u->update(c.dt);
        const Color col = d.def->system_featurec(PF_COLOR)[0];
        const float scale = d.def->system_featuref(PF_SCALE)[0];
        EXPECT_NEAR(col.a, c.alpha, 1e-6) << "tau " << c.time_constant << " life " << c.life_before;
        EXPECT_NEAR(scale, c.scale, 1e-6) << "tau " << c.time_constant << " life " << c.life_before;
    }
}

TEST(ParticleComponents, TheBoxTerminatorKeepsEdgesAndFreesOutside) {
    BuiltDefinition d(6);
    auto* t = d.add<PSBoxTerminator>();
    t->rect = {-10.0f, -5.0f, 10.0f, 5.0f};
    d.def->init();
    // The first two places lie exactly on the rectangle's corners and must stay, so the bounds are
    // inclusive. The next two sit 0.01 past an edge and must be freed.
    const Vector_ places[6] = {{10, 5}, {-10, -5}, {10.01f, 0}, {0, -5.01f}, {0, 0}, {-11, 6}};
    const bool stays[6] = {true, true, false, false, true, false};
    Vector_* pos = d.def->system_featurev(PF_POSITION);
    uint8_t* state = d.def->system_featurech(PF_ACTIVE);
    for (int i = 0; i < 6; ++i) {
        pos[i] = places[i];
        state[i] = 1;
    }
    t->terminateExpired();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(state[i] != 0, stays[i]) << "slot " << i;
}

TEST(ParticleComponents, UnsetPropertiesStartAtDefinedValues) {
    BuiltDefinition d(2);
    auto* box = d.add<PSBoxInitializer>();
    auto* color = d.add<PSConstColorInitializer>();
    auto* alpha = d.add<PSTimeAlphaUpdater>();
    auto* term = d.add<PSBoxTerminator>();
    EXPECT_EQ(box->initial.minx, 0.0f);
    EXPECT_EQ(box->refresh.maxy, 0.0f);
    EXPECT_EQ(color->color.r, 1.0f);
    EXPECT_EQ(color->color.a, 1.0f);
    EXPECT_EQ(alpha->time_constant, 1.0f);
    // An unset rectangle spans −1280 to 1280 and −720 to 720, per the two bounds checked.
    EXPECT_EQ(term->rect.minx, -1280.0f);
    EXPECT_EQ(term->rect.maxy, 720.0f);
    // So an unconfigured box initializer starts every particle at g.
    d.def->init();
    const Vector_* pos = d.def->system_featurev(PF_POSITION);
    EXPECT_EQ(pos[0].x, 0.0f);
    EXPECT_EQ(pos[1].y, 0.0f);
}

TEST(ParticleComponents, FindComponentLooksAtTheActivatorFirst) {
    BuiltDefinition d(2);
    auto* box = d.add<PSBoxInitializer>();
    auto* acc = d.add<PSConstantAccelerationUpdater>();
    // The search asks the activator before the other components, so even the broadest base type
    // asked here is answered with the activator.
    EXPECT_EQ(d.def->find_component(&ParticleActivator::Type), d.def->activator);
    EXPECT_EQ(d.def->find_component(&ParticleSystemComponent::Type), d.def->activator);
    EXPECT_EQ(d.def->find_component(&ParticleSystemInitializer::Type), box);
    EXPECT_EQ(d.def->find_component(&PSConstantAccelerationUpdater::Type), acc);
    // A type that no component has yields null.
    EXPECT_EQ(d.def->find_component(&PSTimeTerminator::Type), nullptr);
    EXPECT_STREQ(d.def->activator->typeinfo()->name(), "PSAlwaysActivator");
}

// ---------------------------------------------------------------------------
// Black-body colours

TEST(FireColors, TheTableIsNormalisedAndWarmToCool) {
    // Entry k stands for 500·k K. Entry 0 is skipped here, since lookups below 500 K answer black
    // rather than reading it.
    for (int k = 1; k < TEMP_TABLE_SIZE; ++k) {
        const float* c = temp_table[k];
        EXPECT_NEAR(std::max({c[0], c[1], c[2]}), 1.0f, 1e-6) << 500 * k << " K";
        for (int i = 0; i < 3; ++i) EXPECT_GE(c[i], 0.0f) << 500 * k << " K";
    }
    // Red hot at 1000 K, near white at 6500 K, blue-white at 12000 K.
    EXPECT_EQ(temp_table[2][0], 1.0f);
    EXPECT_LT(temp_table[2][1], 0.2f);
    EXPECT_LT(temp_table[2][2], temp_table[2][1]);
    EXPECT_GT(temp_table[13][1], 0.85f);
    EXPECT_GT(temp_table[13][2], 0.8f);
    EXPECT_EQ(temp_table[24][2], 1.0f);
    EXPECT_LT(temp_table[24][0], 0.9f);
}

TEST(FireColors, LookUpsInterpolateAndAnswerOutOfRangeWithMagenta) {
    struct Case {
        float T;
        float rgb[3];
    };
    const float* e12 = temp_table[12];
    const float* e13 = temp_table[13];
    const Case cases[] = {
        {6000.0f, {e12[0], e12[1], e12[2]}},
        {6250.0f, {(e12[0] + e13[0]) / 2, (e12[1] + e13[1]) / 2, (e12[2] + e13[2]) / 2}},
        {12000.0f, {temp_table[24][0], temp_table[24][1], temp_table[24][2]}},
        {12000.5f, {1, 0, 1}},
        {-1.0f, {1, 0, 1}},
        {std::nanf(""), {1, 0, 1}},
        {0.0f, {0, 0, 0}},
        {499.0f, {0, 0, 0}},
        {500.0f, {temp_table[1][0], temp_table[1][1], temp_table[1][2]}},
    };
    for (const Case& c : cases) {
        // Each channel starts at −1, which no expected value has, so a channel the lookup left
        // unwritten fails the check.
        float rgb[3] = {-1, -1, -1};
        color_for_temp(c.T, rgb);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(rgb[k], c.rgb[k], 1e-6) << c.T << " K channel " << k;
    }
}

TEST(FireColors, TheFireUpdaterCoolsWithLifeAndLeavesAlpha) {
    BuiltDefinition d(3);
    d.add<PSFireColorUpdater>();  // 6000 K at life 1, 4000 K at life 0
    d.def->init();
    float* life = d.def->system_featuref(PF_LIFE);
    Color* col = d.def->system_featurec(PF_COLOR);
    const float lives[3] = {1.0f, 0.5f, 0.0f};
    // The expected entries follow T = 4000 + 2000 × life: 6000, 5000 and 4000 K give entries 12,
    // 10 and 8.
    const int entries[3] = {12, 10, 8};
    for (int i = 0; i < 3; ++i) {
        life[i] = lives[i];
        col[i].a = 0.25f;
    }
    d.def->update(0.1f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(col[i].r, temp_table[entries[i]][0]) << "life " << lives[i];
        EXPECT_FLOAT_EQ(col[i].g, temp_table[entries[i]][1]) << "life " << lives[i];
        EXPECT_FLOAT_EQ(col[i].b, temp_table[entries[i]][2]) << "life " << lives[i];
        // Only red, green and blue are written; the alpha of 0.25 set above must come through
        // unchanged.
        EXPECT_EQ(col[i].a, 0.25f);
    }
}

}  // namespace
