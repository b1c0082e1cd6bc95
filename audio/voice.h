// A voice: one playing sound on the mixer's play list, with the controls a
// script has over it (volume, pan, pitch, looping, pause, stop, fades and
// its group's volume).
//
// A voice reads frames of 16-bit values at 44,100 Hz from an in-memory
// sound (one or two channels, followed by one frame of zeros) or from a
// stream it decodes as it plays, and adds them into the interleaved stereo
// mix: a mono sound lands on both sides, weighted by the pan; a stereo
// sound keeps its sides, the pan then turning one side down.
//
// Positions: the voice's read position is in frames of its sound, as a
// 32.32 fixed-point number; each output frame moves it by the pitch. At
// pitch 1 it reads whole frames and copies them exactly (times the gain);
// at other pitches it interpolates linearly between neighbouring frames.
//
// Clicks: a change of volume, pan, group volume, pause or stop moves the
// gain there over kRampFrames (about 6 ms); a pitch change glides over
// kPitchRampFrames; a fade is a volume ramp of the length asked for. A
// sound starts at its full gain on its first frame, as the file has it.
//
// End: a voice ends when its sound runs out (not looping), when a stop has
// ramped to silence, or when its stream fails. It then sets `length` so
// that the play list drops it, and tells its handle where it ended. While
// it plays it keeps its handle's `last_sample` at the position where it
// would end at its present pitch, or at kNoEnd while it loops or is paused.
//
// Everything here runs on the audio thread, except the constructors (game
// thread, before the voice is queued). Nothing allocates: the stream's
// decoder was made with the voice, and a voice goes back to its pool on
// the game thread (see AudioSystem's retired list).
#pragma once

#include <atomic>
#include <climits>
#include <cstdint>
#include <memory>

#include "audio/playlist.h"

class OggDecoder;

// What a script chose for a sound when it started.
struct VoiceSettings {
    float volume = 1.0f;
    float pan = 0.0f;
    float pitch = 1.0f;
    bool looping = false;
    float group_gain = 1.0f;  // the master volume times the sound's group's
    float base_gain = 1.0f;   // times every volume (streams play at 0.8)
};

class Voice : public Sampler {
public:
    static constexpr int kRampFrames = 256;
    static constexpr int kPitchRampFrames = 1024;
    static constexpr long kNoEnd = LONG_MAX;  // last_sample while looping or paused
    static constexpr long kOpenLength = LONG_MAX / 4;

    // An in-memory sound of `frames` frames of `channels` (1 or 2) values,
    // followed by one frame of zeros; `data` belongs to the sound.
    Voice(const short* data, long frames, int channels, long start, const VoiceSettings& settings);
    // A stream: the voice owns the decoder and decodes its first block now.
    Voice(std::unique_ptr<OggDecoder> decoder, const char* path, long start, const VoiceSettings& settings);
    ~Voice() override;

    void sample(int32_t* mix, long index, long count) override;

    // Controls (audio thread): each takes effect from the next block.
    void set_volume(float volume, long ramp_frames);  // a fade when ramp_frames is long
    void set_group_gain(float gain);
    void set_pan(float pan);
    void set_pitch(float pitch);
    void set_looping(bool looping);
    void set_paused(bool paused);
    void stop();

    // Stream position where the sound ends as things stand: exact once it
    // has ended, kNoEnd while looping or paused, else an estimate.
    long expected_end() const { return end_estimate_; }
    bool ended() const { return ended_; }

    // Where the voice writes its expected end (its handle's last_sample,
    // which the game thread reads); null once the handle has gone.
    std::atomic<long>* report = nullptr;

    // Voices come from a pool; see audio_system.cpp.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

private:
    struct Stream;  // a decoder and its window of decoded frames

    // The sound.
    const short* data_ = nullptr;  // in-memory frames, or the stream's window
    long frames_ = 0;              // in-memory: frames; stream: last index of the window
    int channels_ = 1;
    Stream* stream_ = nullptr;  // owned; null for an in-memory sound
    bool looping_ = false;

    // Reading: position in frames (32.32) and step per output frame.
    uint64_t pos_ = 0;
    uint64_t step_ = uint64_t(1) << 32;
    uint64_t step_target_ = uint64_t(1) << 32;
    long step_left_ = 0;

    // Gain: volume (ramped alone, for fades) times a per-side multiplier
    // (group, pan, pause and stop, ramped together).
    float volume_ = 1, volume_target_ = 1, volume_delta_ = 0;
    long volume_left_ = 0;
    float side_[2] = {1, 1}, side_target_[2] = {1, 1}, side_delta_[2] = {0, 0};
    long side_left_ = 0;
    float group_gain_ = 1, pan_ = 0, base_gain_ = 1;
    bool paused_ = false;   // asked to pause (ramping down or silent)
    bool holding_ = false;  // paused and silent: the position holds
    bool stopping_ = false;
    bool ended_ = false;
    long end_estimate_ = 0;
    long next_index_;  // the stream position the next block should start at

    void init(const VoiceSettings& settings);
    void aim_sides();  // side targets from group, pan, pause and stop
    // Mixes up to n frames at `mix` with gains g (per side) changing by dg
    // per frame and the pitch by dstep; fewer when the sound runs out.
    long render(int32_t* mix, long n, float* g, const float* dg, int64_t dstep);
    bool refill();  // the stream's next window; false when it has no more
    void finish(long at);
    long remaining_frames() const;  // source frames left, or -1 when unknown
};
