// Zinder: the singleton, its clock pool and the clock.
#include "core/zinder.h"

#include <cmath>

Zinder* ZINDER = nullptr;

Zinder::Zinder() : clock_pool(new FixedAllocator(sizeof(Clock), 20, "clock")) {}

Clock* Zinder::clock_make() {
    Clock* c = static_cast<Clock*>(clock_pool->alloc());
    c->cycles = 0;
    c->time_scale = 1.0f;
    return c;
}

void Zinder::clock_free(Clock* clock) { clock_pool->free(clock); }

float Clock::update(float seconds) {
    float scaled = seconds * time_scale;
    cycles += static_cast<long>(roundf(scaled * 1000.0f));
    return scaled;
}

float Clock::cycles_to_seconds(long c) { return static_cast<float>(c) / 1000.0f; }

long Clock::seconds_to_cycles(float seconds) { return static_cast<long>(roundf(seconds * 1000.0f)); }
