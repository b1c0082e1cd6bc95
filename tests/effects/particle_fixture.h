// Particle tests: engine-built definitions stepped by hand, and games whose
// scripts build systems from sysdef tables (the component tests' fixture:
// a real GL context and a game in a scratch folder).
#pragma once

#include <cmath>
#include <string>

#include "support/gl_game_test.h"
#include "effects/blackbody.h"
#include "effects/particle_components.h"
#include "effects/particle_renderers.h"
#include "effects/psystem.h"

// A definition built by engine code, as a sysdef table would build it.
struct BuiltDefinition {
    SystemDefinition* def;

    explicit BuiltDefinition(uint32_t capacity) : def(new SystemDefinition(capacity)) {}
    ~BuiltDefinition() { def->release(); }
    BuiltDefinition(const BuiltDefinition&) = delete;
    BuiltDefinition& operator=(const BuiltDefinition&) = delete;

    template <class C>
    C* add() {
        return static_cast<C*>(def->add_component(&C::Type));
    }
    template <class A>
    A* activator() {
        def->set_activator(&A::Type);
        return static_cast<A*>(def->activator);
    }
    int live() {
        int n = 0;
        const uint8_t* state = def->system_featurech(PF_ACTIVE);
        for (uint32_t i = 0; i < def->capacity; ++i) n += state[i] ? 1 : 0;
        return n;
    }
};

class ParticleGameTest : public GLGameTest {};
