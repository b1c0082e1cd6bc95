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

namespace {
// A float count of milliseconds rounded to a whole number: NaN counts as
// none and the rest saturates, since converting a number out of range is
// undefined.
long whole_millis(float ms) {
    const double whole = std::round(static_cast<double>(ms));
    if (!(whole == whole)) return 0;
    constexpr double kLimit = 9.0e15;  // exact in double, far inside long
    if (whole > kLimit) return static_cast<long>(kLimit);
    if (whole < -kLimit) return -static_cast<long>(kLimit);
    return static_cast<long>(whole);
}
}  // namespace

float Clock::update(float seconds) {
    float scaled = seconds * time_scale;
    cycles += whole_millis(scaled * 1000.0f);
    return scaled;
}

float Clock::cycles_to_seconds(long c) { return static_cast<float>(c) / 1000.0f; }

long Clock::seconds_to_cycles(float seconds) { return whole_millis(seconds * 1000.0f); }
