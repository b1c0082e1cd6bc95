// Voices: see voice.h.
#include "audio/voice.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "audio/ogg_decoder.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZINDER_AVX2_MIX 1
#endif

namespace {

constexpr uint64_t kOne = uint64_t(1) << 32;
constexpr long kSegmentFrames = 256;  // ramps are mixed in pieces of at most this

uint64_t fixed_step(float pitch) { return static_cast<uint64_t>(std::llround(double(pitch) * double(kOne))); }

// Equal-power pan with the centre at full gain: the two sides' powers sum
// to the same at every pan. A mono sound is weighted on both sides; a
// stereo one keeps its sides, only the far one turning down.
void pan_gains(float pan, int channels, float* out) {
    if (pan == 0.0f) {
        out[0] = out[1] = 1.0f;
        return;
    }
    const double angle = (double(pan) + 1.0) * M_PI / 4.0;
    double l = M_SQRT2 * std::cos(angle), r = M_SQRT2 * std::sin(angle);
    if (channels == 2) {
        l = l > 1.0 ? 1.0 : l;
        r = r > 1.0 ? 1.0 : r;
    }
    out[0] = static_cast<float>(l);
    out[1] = static_cast<float>(r);
}

constexpr long kChunkFrames = 256;  // interpolated frames are made in pieces of this

// Adds n frames of values (l, r per frame; r == l for a mono sound) into
// the interleaved mix at gains g per side, changing by dg per frame.
template <int CH, bool RAMP, class T>
void add_frames(int32_t* m, const T* s, long n, float* g, const float* dg) {
    float gl = g[0], gr = g[1];
    for (long k = 0; k < n; ++k) {
        const float l = s[k * CH];
        const float r = CH == 2 ? s[k * CH + 1] : l;
        m[2 * k] += static_cast<int32_t>(l * gl);
        m[2 * k + 1] += static_cast<int32_t>(r * gr);
        if (RAMP) {
            gl += dg[0];
            gr += dg[1];
        }
    }
    g[0] = gl;
    g[1] = gr;
}

#ifdef ZINDER_AVX2_MIX
// Interpolation at a constant step and mixing in one pass, eight frames at
// a time with AVX2 gathers: one 32-bit load brings a mono frame and the
// next (or a stereo frame). Within a call the position runs in 16.16 fixed
// point from the first frame (so a call spans fewer than 65,536 frames);
// the caller's 32.32 position then moves on exactly. Returns the frames
// made, a multiple of 8; the caller makes the rest.
template <int CH>
__attribute__((target("avx2,fma"))) long mix_avx2(int32_t* m, long n, const short* d, uint64_t pos, uint64_t step,
                                                  float* g, const float* dg, bool wide_room) {
    const short* base = d + (pos >> 32) * CH;
    const int32_t st = static_cast<int32_t>(step >> 16);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i q = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(pos) >> 16)),
                                 _mm256_mullo_epi32(lanes, _mm256_set1_epi32(st)));
    const __m256i step8 = _mm256_set1_epi32(8 * st);
    const __m256i low = _mm256_set1_epi32(0xffff);
    const __m256 scale = _mm256_set1_ps(1.0f / 65536.0f);
    const __m256 lane_f = _mm256_cvtepi32_ps(lanes);
    __m256 gl = _mm256_fmadd_ps(lane_f, _mm256_set1_ps(dg[0]), _mm256_set1_ps(g[0]));
    __m256 gr = _mm256_fmadd_ps(lane_f, _mm256_set1_ps(dg[1]), _mm256_set1_ps(g[1]));
    const __m256 dgl = _mm256_set1_ps(8 * dg[0]), dgr = _mm256_set1_ps(8 * dg[1]);
    // The permute path reads 16 frames from each group's first: the caller
    // leaves that much room before `limit` when it asks for it.
    const bool narrow = wide_room && st < 7 * 65536 / 4;
    long k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256i idx = _mm256_srli_epi32(q, 16);
        const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(q, low)), scale);
        __m256 l, r;
        if (CH == 1 && narrow) {
            // Eight frames at a pitch below 1.75 fall within 16 frames from
            // the first: one load, and a permute picks each lane's pair.
            const int first = _mm256_cvtsi256_si32(idx);
            const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + first));
            const __m256i lo = _mm256_cvtepi16_epi32(_mm256_castsi256_si128(w));
            const __m256i hi = _mm256_cvtepi16_epi32(_mm256_extracti128_si256(w, 1));
            const __m256i ra = _mm256_sub_epi32(idx, _mm256_set1_epi32(first));
            const __m256i rb = _mm256_add_epi32(ra, _mm256_set1_epi32(1));
            const __m256i seven = _mm256_set1_epi32(7);
            const __m256i ia = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, ra), _mm256_permutevar8x32_epi32(hi, ra),
                                                  _mm256_cmpgt_epi32(ra, seven));
            const __m256i ib = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, rb), _mm256_permutevar8x32_epi32(hi, rb),
                                                  _mm256_cmpgt_epi32(rb, seven));
            const __m256 a = _mm256_cvtepi32_ps(ia);
            const __m256 b = _mm256_cvtepi32_ps(ib);
            l = r = _mm256_fmadd_ps(_mm256_sub_ps(b, a), f, a);
        } else if (CH == 1) {
            const __m256i pair = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), idx, 2);
            const __m256 a = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(pair, 16), 16));
            const __m256 b = _mm256_cvtepi32_ps(_mm256_srai_epi32(pair, 16));
            l = r = _mm256_fmadd_ps(_mm256_sub_ps(b, a), f, a);
        } else {
            const __m256i fa = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), idx, 4);
            const __m256i fb = _mm256_i32gather_epi32(reinterpret_cast<const int*>(base + 2), idx, 4);
            const __m256 la = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(fa, 16), 16));
            const __m256 lb = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(fb, 16), 16));
            const __m256 ra = _mm256_cvtepi32_ps(_mm256_srai_epi32(fa, 16));
            const __m256 rb = _mm256_cvtepi32_ps(_mm256_srai_epi32(fb, 16));
            l = _mm256_fmadd_ps(_mm256_sub_ps(lb, la), f, la);
            r = _mm256_fmadd_ps(_mm256_sub_ps(rb, ra), f, ra);
        }
        const __m256i il = _mm256_cvttps_epi32(_mm256_mul_ps(l, gl));
        const __m256i ir = _mm256_cvttps_epi32(_mm256_mul_ps(r, gr));
        // Back to l r l r ...: frames 0 1 4 5 and 2 3 6 7, then in order.
        const __m256i lo = _mm256_unpacklo_epi32(il, ir), hi = _mm256_unpackhi_epi32(il, ir);
        __m256i* out = reinterpret_cast<__m256i*>(m + 2 * k);
        _mm256_storeu_si256(out, _mm256_add_epi32(_mm256_loadu_si256(out), _mm256_permute2x128_si256(lo, hi, 0x20)));
        _mm256_storeu_si256(out + 1,
                            _mm256_add_epi32(_mm256_loadu_si256(out + 1), _mm256_permute2x128_si256(lo, hi, 0x31)));
        q = _mm256_add_epi32(q, step8);
        gl = _mm256_add_ps(gl, dgl);
        gr = _mm256_add_ps(gr, dgr);
    }
    g[0] += dg[0] * static_cast<float>(k);
    g[1] += dg[1] * static_cast<float>(k);
    return k;
}

// Asked once; the processor's features must be read first (this may run
// before the run time's own constructors have).
const bool kHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}();
#endif

// Up to n frames read between frames j and j + 1 of `d` (j + 1 at most the
// frame of `limit`) into `out`; fewer when the position reaches `limit`.
template <int CH>
long interpolate(float* out, long n, const short* d, uint64_t& pos, uint64_t limit, uint64_t& step, int64_t dstep) {
    uint64_t p = pos, st = step;
    long k = 0;
    if (dstep == 0) {
        const long left = static_cast<long>((limit - p + st - 1) / st);
        if (n > left) n = left;
        for (; k < n; ++k, p += st) {
            const short* s = d + (p >> 32) * CH;
            const float f = static_cast<float>(static_cast<uint32_t>(p)) * (1.0f / 4294967296.0f);
            out[k * CH] = s[0] + (s[CH] - s[0]) * f;
            if (CH == 2) out[k * CH + 1] = s[1] + (s[CH + 1] - s[1]) * f;
        }
    } else {
        for (; k < n && p < limit; ++k) {
            const short* s = d + (p >> 32) * CH;
            const float f = static_cast<float>(static_cast<uint32_t>(p)) * (1.0f / 4294967296.0f);
            out[k * CH] = s[0] + (s[CH] - s[0]) * f;
            if (CH == 2) out[k * CH + 1] = s[1] + (s[CH + 1] - s[1]) * f;
            p += st;
            st = static_cast<uint64_t>(static_cast<int64_t>(st) + dstep);
        }
    }
    pos = p;
    step = st;
    return k;
}


// n frames (fewer when the position reaches `limit`) from the frames at
// `d` into the mix: copied whole at a step of exactly one frame, else
// interpolated first, a chunk at a time.
template <int CH>
long mix_any(int32_t* m, long n, const short* d, uint64_t& pos, uint64_t limit, uint64_t& step, int64_t dstep,
             float* g, const float* dg, bool ramp) {
    if (step == kOne && dstep == 0) {
        const long left = static_cast<long>((limit - pos + kOne - 1) >> 32);
        const long count = left < n ? left : n;
        const short* s = d + (pos >> 32) * CH;
        if (ramp)
            add_frames<CH, true>(m, s, count, g, dg);
        else
            add_frames<CH, false>(m, s, count, g, dg);
        pos += static_cast<uint64_t>(count) << 32;
        return count;
    }
    long k = 0;
#ifdef ZINDER_AVX2_MIX
    // The vector path stays a frame short of `limit` (its 16.16 position
    // may trail the exact one), and spans fewer than 65,536 frames.
    if (kHasAvx2 && dstep == 0 && step < (uint64_t(16) << 32)) {
        const uint64_t room = (limit - pos) / step;
        long todo = static_cast<long>(room > 1 ? room - 1 : 0);
        if (todo > n) todo = n;
        while (k + 8 <= todo) {
            const long want = todo - k < 2048 ? todo - k : 2048;
            // The permute path needs 16 source frames past its last position.
            const uint64_t left = (limit - pos) >> 32;
            const bool wide_room = left > ((static_cast<uint64_t>(want) * step) >> 32) + 18;
            const long got = mix_avx2<CH>(m + 2 * k, want, d, pos, step, g, dg, wide_room);
            pos += step * static_cast<uint64_t>(got);
            k += got;
            if (got < want) break;
        }
    }
#endif
    float values[kChunkFrames * CH];
    while (k < n) {
        const long want = n - k < kChunkFrames ? n - k : kChunkFrames;
        const long got = interpolate<CH>(values, want, d, pos, limit, step, dstep);
        if (ramp)
            add_frames<CH, true>(m + 2 * k, values, got, g, dg);
        else
            add_frames<CH, false>(m + 2 * k, values, got, g, dg);
        k += got;
        if (got < want) break;
    }
    return k;
}

}  // namespace

// A stream's decoder and its window of decoded frames: element 0 is the
// last frame of the window before (so that interpolation runs across the
// edge), elements 1 … frames_ the new ones.
struct Voice::Stream {
    static constexpr int kWindowFrames = 2048;
    std::unique_ptr<OggDecoder> decoder;
    char* path;      // for the warning about a corrupt stream; owned
    long base = 0;   // source frame of element 0
    bool done = false;  // the decoder has no more
    short window[(kWindowFrames + 1) * 2];
};

Voice::Voice(const short* data, long frames, int channels, long start, const VoiceSettings& s)
    : Sampler(start, kOpenLength), data_(data), frames_(frames), channels_(channels) {
    init(s);
}

Voice::Voice(std::unique_ptr<OggDecoder> decoder, const char* path, long start, const VoiceSettings& s)
    : Sampler(start, kOpenLength), channels_(2) {
    stream_ = new Stream;
    stream_->decoder = std::move(decoder);
    stream_->path = strdup(path);
    stream_->decoder->set_looping(s.looping);
    // The first window is decoded here, on the game thread, so that the
    // audio thread starts with data and a file that fails at once fails
    // before the sound is queued.
    const long got = stream_->decoder->read(stream_->window, Stream::kWindowFrames + 1);
    data_ = stream_->window;
    if (got == 0) {
        memset(stream_->window, 0, sizeof(short) * 2);
        stream_->done = true;
        if (stream_->decoder->corrupt())
            fprintf(stderr, "WARNING: corrupt bitstream in %s; the stream stops\n", stream_->path);
        ended_ = true;
        length = 0;
    }
    frames_ = got > 0 ? got - 1 : 0;
    init(s);
    if (ended_) end_estimate_ = start;
}

Voice::~Voice() {
    if (stream_) {
        free(stream_->path);
        delete stream_;
    }
}

void Voice::init(const VoiceSettings& s) {
    next_index_ = start;
    looping_ = s.looping;
    base_gain_ = s.base_gain;
    volume_ = volume_target_ = s.base_gain * s.volume;
    group_gain_ = s.group_gain;
    pan_ = s.pan;
    step_ = step_target_ = fixed_step(s.pitch);
    aim_sides();
    side_[0] = side_target_[0];
    side_[1] = side_target_[1];
    side_left_ = 0;
    const long left = remaining_frames();
    end_estimate_ = looping_ || left < 0 ? kNoEnd
                                         : start + 2 * static_cast<long>(((static_cast<uint64_t>(left) << 32) +
                                                                          step_ - 1) / step_);
}

void Voice::aim_sides() {
    float pan[2];
    pan_gains(pan_, channels_, pan);
    const float run = paused_ || stopping_ ? 0.0f : 1.0f;
    for (int c = 0; c < 2; ++c) {
        side_target_[c] = group_gain_ * pan[c] * run;
        side_delta_[c] = (side_target_[c] - side_[c]) / kRampFrames;
    }
    side_left_ = kRampFrames;
}

void Voice::set_volume(float volume, long ramp_frames) {
    if (ramp_frames < kRampFrames) ramp_frames = kRampFrames;
    volume_target_ = base_gain_ * volume;
    volume_left_ = ramp_frames;
    volume_delta_ = (volume_target_ - volume_) / static_cast<float>(ramp_frames);
}

void Voice::set_group_gain(float gain) {
    group_gain_ = gain;
    aim_sides();
}

void Voice::set_pan(float pan) {
    pan_ = pan;
    aim_sides();
}

void Voice::set_pitch(float pitch) {
    step_target_ = fixed_step(pitch);
    step_left_ = kPitchRampFrames;
}

void Voice::set_looping(bool looping) {
    looping_ = looping;
    if (stream_) stream_->decoder->set_looping(looping);
}

void Voice::set_paused(bool paused) {
    if (stopping_ || paused == paused_) return;
    paused_ = paused;
    if (!paused) holding_ = false;
    aim_sides();
}

void Voice::stop() {
    if (stopping_) return;
    stopping_ = true;
    aim_sides();
    // A paused sound is silent already: it ends at once.
    if (holding_) side_left_ = 0;
}

long Voice::remaining_frames() const {
    const long at = static_cast<long>(pos_ >> 32);
    if (!stream_) return frames_ > at ? frames_ - at : 0;
    if (stream_->decoder->has_looped() || stream_->decoder->looping()) return -1;
    const long total = stream_->decoder->total_frames();
    const long done = stream_->base + at;
    return total > done ? total - done : 0;
}

void Voice::finish(long at) {
    ended_ = true;
    length = at - start;
    end_estimate_ = at;
}

bool Voice::refill() {
    Stream* s = stream_;
    if (s->done) return false;
    // The window's last frame becomes element 0 of the next.
    memcpy(s->window, s->window + frames_ * 2, sizeof(short) * 2);
    s->base += frames_;
    pos_ -= static_cast<uint64_t>(frames_) << 32;
    const long got = s->decoder->read(s->window + 2, Stream::kWindowFrames);
    if (got == 0) {
        if (s->decoder->corrupt())
            fprintf(stderr, "WARNING: corrupt bitstream in %s; the stream stops\n", s->path);
        // One frame of silence after the last, for interpolation.
        s->window[2] = s->window[3] = 0;
        s->done = true;
        frames_ = 1;
        return true;
    }
    frames_ = got;
    return true;
}

long Voice::render(int32_t* m, long n, float* g, const float* dg, int64_t dstep) {
    const bool ramp = dg[0] != 0.0f || dg[1] != 0.0f;
    const bool exact = step_ == kOne && dstep == 0;
    long k = 0;
    while (k < n) {
        uint64_t limit;
        if (stream_) {
            // Frames 0 … frames_ of the window are there; the last one is
            // read only as a neighbour, or after the source has ended.
            if (stream_->done && (pos_ >> 32) >= static_cast<uint64_t>(frames_)) return k;
            limit = static_cast<uint64_t>(frames_) << 32;
            if (pos_ >= limit) {
                refill();
                continue;
            }
        } else {
            const uint64_t j = pos_ >> 32;
            if (j >= static_cast<uint64_t>(frames_)) {
                if (!looping_ || frames_ == 0) return k;
                pos_ -= static_cast<uint64_t>(frames_) << 32;
                continue;
            }
            // A looping sound's last frame leads to its first: mixed alone.
            limit = static_cast<uint64_t>(looping_ && !exact ? frames_ - 1 : frames_) << 32;
            if (pos_ >= limit) {
                const short* a = data_ + j * channels_;
                const float f = static_cast<float>(static_cast<uint32_t>(pos_)) * (1.0f / 4294967296.0f);
                const float l = a[0] + (data_[0] - a[0]) * f;
                const float r = channels_ == 2 ? a[1] + (data_[1] - a[1]) * f : l;
                m[2 * k] += static_cast<int32_t>(l * g[0]);
                m[2 * k + 1] += static_cast<int32_t>(r * g[1]);
                pos_ += step_;
                step_ = static_cast<uint64_t>(static_cast<int64_t>(step_) + dstep);
                g[0] += dg[0];
                g[1] += dg[1];
                ++k;
                continue;
            }
        }
        k += channels_ == 2 ? mix_any<2>(m + 2 * k, n - k, data_, pos_, limit, step_, dstep, g, dg, ramp)
                            : mix_any<1>(m + 2 * k, n - k, data_, pos_, limit, step_, dstep, g, dg, ramp);
    }
    return k;
}

void Voice::sample(int32_t* mix, long index, long count) {
    if (ended_) return;
    if (holding_ && stopping_) finish(index);  // stopped while paused: silent already
    // A block that begins past where the voice is (a sound queued for a
    // position the mixer had passed by the time it was inserted) skips
    // what it missed, so that the sound keeps its place in the stream.
    if (index > next_index_) {
        const uint64_t missed = static_cast<uint64_t>((index - next_index_) / 2);
        if (stream_) {
            pos_ += missed * step_;
        } else if (frames_ > 0) {
            const uint64_t total = static_cast<uint64_t>(frames_) << 32;
            pos_ += missed * step_;
            if (looping_) pos_ %= total;
        }
    }
    next_index_ = index + count;
    // Voices mix whole frames: the play list asks from even positions
    // (sounds start on frames, blocks are whole frames).
    const long frames = count / 2;
    long done = 0;
    while (done < frames) {
        if (holding_) break;
        long seg = frames - done;
        const bool ramping = volume_left_ > 0 || side_left_ > 0;
        if (ramping && seg > kSegmentFrames) seg = kSegmentFrames;
        if (volume_left_ > 0 && seg > volume_left_) seg = volume_left_;
        if (side_left_ > 0 && seg > side_left_) seg = side_left_;
        if (step_left_ > 0 && seg > step_left_) seg = step_left_;
        // Gains at the segment's start and end; linear between.
        float g[2] = {volume_ * side_[0], volume_ * side_[1]};
        if (volume_left_ > 0) {
            volume_left_ -= seg;
            volume_ = volume_left_ > 0 ? volume_ + volume_delta_ * seg : volume_target_;
        }
        if (side_left_ > 0) {
            side_left_ -= seg;
            for (int c = 0; c < 2; ++c) side_[c] = side_left_ > 0 ? side_[c] + side_delta_[c] * seg : side_target_[c];
        }
        const float dg[2] = {(volume_ * side_[0] - g[0]) / seg, (volume_ * side_[1] - g[1]) / seg};
        int64_t dstep = 0;
        if (step_left_ > 0) {
            dstep = (static_cast<int64_t>(step_target_) - static_cast<int64_t>(step_)) / step_left_;
            step_left_ -= seg;
        }
        const long got = render(mix + 2 * done, seg, g, dg, dstep);
        if (step_left_ == 0) step_ = step_target_;
        done += got;
        if (got < seg) {
            finish(index + 2 * done);  // the sound ran out
            break;
        }
        if (side_left_ == 0 && side_[0] == 0.0f && side_[1] == 0.0f) {
            if (stopping_) {
                finish(index + 2 * done);
                break;
            }
            if (paused_) holding_ = true;
        }
    }
    if (ended_) {
        if (report) report->store(end_estimate_, std::memory_order_release);
        return;
    }
    const long now = index + 2 * frames;
    const long left = remaining_frames();
    if (holding_ || paused_ || looping_ || left < 0)
        end_estimate_ = kNoEnd;
    else
        end_estimate_ = now + 2 * static_cast<long>(((static_cast<uint64_t>(left) << 32) + step_target_ - 1) /
                                                     step_target_);
    if (report) report->store(end_estimate_, std::memory_order_release);
}
