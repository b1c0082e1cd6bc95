// Rate conversion against the ideal: a logarithmic sweep is a known
// function of time, so its exact value at every output instant is what a
// perfect band-limited converter would give (sox's very-high-quality
// `rate` approximates the same ideal far below 16-bit noise). The sweep
// stays inside the pass band and fades in and out over 20 ms, so the
// ideal holds at the sound's edges too.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/resampler.h"

namespace {

struct Sweep {
    double rate, f0, f1, seconds;
    double at(double t) const {
        const double k = std::log(f1 / f0);
        const double phase = 2 * M_PI * f0 * seconds / k * (std::exp(t / seconds * k) - 1);
        const double fade = 0.02;
        double w = 1;
        if (t < fade) w = 0.5 - 0.5 * std::cos(M_PI * t / fade);
        if (t > seconds - fade) w = 0.5 - 0.5 * std::cos(M_PI * (seconds - t) / fade);
        if (t < 0 || t > seconds) w = 0;
        return 30000 * w * std::sin(phase);
    }
};

// Output of the converter for the sweep sampled at its rate, fed in
// chunks as the decoder feeds it; `quantize`: 16-bit in and out.
std::vector<double> convert(const Sweep& s, bool quantize) {
    const long n = static_cast<long>(s.rate * s.seconds);
    std::vector<float> in(n);
    for (long i = 0; i < n; ++i) {
        const double v = s.at(i / s.rate);
        in[i] = static_cast<float>(quantize ? std::lround(v) : v);
    }
    Resampler r(s.rate, 44100, 1);
    EXPECT_TRUE(r.ok());
    std::vector<double> out;
    float buf[2048];
    for (long at = 0; at < n;) {
        const size_t chunk = static_cast<size_t>(std::min(1024L, n - at));
        size_t used = 0;
        const size_t got = r.process(in.data() + at, chunk, &used, buf, 2048);
        out.insert(out.end(), buf, buf + got);
        at += static_cast<long>(used);
    }
    while (size_t got = r.finish(buf, 2048)) out.insert(out.end(), buf, buf + got);
    if (quantize)
        for (double& v : out) v = std::lround(v);
    return out;
}

double snr_db(const Sweep& s, const std::vector<double>& out) {
    double signal = 0, noise = 0;
    for (size_t m = 0; m < out.size(); ++m) {
        const double ref = s.at(m / 44100.0);
        signal += ref * ref;
        noise += (out[m] - ref) * (out[m] - ref);
    }
    return 10 * std::log10(signal / noise);
}

}  // namespace

TEST(Resampler, ConvertsASweepWithinNinetyDecibelsOfTheIdeal) {
    struct Case {
        Sweep sweep;
        long frames;  // about N × 44100 / R
    };
    const Case cases[] = {
        {{22050, 20, 9500, 2.0}, 88200},
        {{48000, 20, 19500, 2.0}, 88200},
        {{32000, 20, 14000, 1.0}, 44100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.sweep.rate)) + " Hz");
        const std::vector<double> exact = convert(c.sweep, false);
        EXPECT_NEAR(static_cast<double>(exact.size()), c.frames, 1);
        const double float_db = snr_db(c.sweep, exact);
        // 16-bit input and output, as files and the device have it: their
        // rounding alone is about -97 dB each against this sweep.
        const double short_db = snr_db(c.sweep, convert(c.sweep, true));
        EXPECT_GE(float_db, 110) << "the converter alone";
        EXPECT_GE(short_db, 90) << "16-bit in and out";
        printf("%d Hz -> 44100 Hz: %.1f dB (float), %.1f dB (16-bit)\n", int(c.sweep.rate), float_db, short_db);
    }
}
