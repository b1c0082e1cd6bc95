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
// Whole milliseconds of `seconds`, in double so that no float product
// overflows first; NaN counts as none and the rest saturates, since a
// conversion out of range is undefined.
long whole_millis(double seconds) {
    const double ms = std::round(seconds * 1000.0);
    if (!(ms == ms)) return 0;
    constexpr double kLimit = 9.0e15;  // exact in double, far inside long
    if (ms > kLimit) return static_cast<long>(kLimit);
    if (ms < -kLimit) return -static_cast<long>(kLimit);
    return static_cast<long>(ms);
}
}  // namespace

float Clock::update(float seconds) {
    const double scaled = static_cast<double>(seconds) * static_cast<double>(time_scale);
    cycles += whole_millis(scaled);
    return static_cast<float>(scaled);
}

float Clock::cycles_to_seconds(long c) { return static_cast<float>(c) / 1000.0f; }

long Clock::seconds_to_cycles(float seconds) { return whole_millis(static_cast<double>(seconds)); }
