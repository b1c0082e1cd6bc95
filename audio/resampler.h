// Band-limited sample-rate conversion of decoded sound to the device rate.
//
// Files at a rate other than 44,100 Hz are converted once, while they are
// decoded (sound effects at load, streams as they play), with libsoxr: a
// linear-phase windowed-sinc converter built for this, the same engine as
// sox's own `rate` effect. Its high-quality recipe with a steep filter keeps
// aliasing and imaging far below what 16-bit output can show (test: about
// 120 dB against the ideal conversion of a sweep, 94 dB through 16 bits). Values go in and out as float at the scale
// of 16-bit samples; the caller rounds and clamps.
//
// The converter is delay-compensated: output frame 0 is input time 0, and
// `finish()` drains the filter's tail, so a whole file of N frames at rate
// R gives about N × 44100 / R frames. Making one allocates (game thread);
// process() and finish() allocate nothing once the first call has sized
// libsoxr's buffers, as the decoder always feeds it chunks of one size.
#pragma once

#include <cstddef>

typedef struct soxr* soxr_t;

class Resampler {
public:
    Resampler(double in_rate, double out_rate, int channels);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    // False when libsoxr refused the rates.
    bool ok() const { return soxr_ != nullptr; }
    int channels() const { return channels_; }

    // Converts from `in` (`frames` interleaved frames): sets *used to the
    // input frames taken and returns the output frames written to `out`
    // (at most `capacity`). Call again with the rest while *used < frames.
    size_t process(const float* in, size_t frames, size_t* used, float* out, size_t capacity);
    // After the last input: the filter's remaining output, up to
    // `capacity` frames; 0 once all of it is out.
    size_t finish(float* out, size_t capacity);

private:
    soxr_t soxr_ = nullptr;
    int channels_;
};
