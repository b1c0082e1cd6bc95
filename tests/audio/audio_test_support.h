// Helpers of the audio tests: test sounds (tests/data/sounds, made by
// tools/make_sounds.sh), a sampler of known values, and an audio system
// without a device whose blocks the test mixes itself.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "audio/audio_system.h"
#include "audio/ogg_decoder.h"
#include "core/script_error.h"
#include "support/source_tree.h"

inline std::string sound_path(const char* name) {
    return (source_root() / "tests" / "data" / "sounds" / name).string();
}

// The script error f raises, or "" when it raises none.
inline std::string error_of(const std::function<void()>& f) {
    try {
        f();
    } catch (const ScriptError& e) {
        return e.what();
    }
    return "";
}

// Every output frame of a file, as the decoder gives it.
inline std::vector<short> decode_all(const std::string& path, int channels) {
    OggDecoder d;
    std::vector<short> v;
    if (d.open(path.c_str(), channels) != OggDecoder::kOpened) return v;
    short buf[1000 * 2];
    while (long n = d.read(buf, 1000)) v.insert(v.end(), buf, buf + n * channels);
    return v;
}

// Values start, start + 1, ... scaled: mixing is then easy to check.
class RampSampler : public Sampler {
public:
    int32_t base;
    int* deleted;
    RampSampler(long start, long length, int32_t base, int* deleted = nullptr)
        : Sampler(start, length), base(base), deleted(deleted) {}
    ~RampSampler() override {
        if (deleted) ++*deleted;
    }
    void sample(int32_t* mix, long index, long count) override {
        const long end = std::min(start + length, index + count);
        for (long p = index; p < end; ++p) mix[p - index] += base + static_cast<int32_t>(p - start);
    }
};
