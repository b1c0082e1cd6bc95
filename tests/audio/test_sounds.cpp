// Decoding, the sound manager and the audio system's handles, without a
// device: the test mixes the blocks itself (render), as the device
// callback would.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/sdl_audio.h"
#include "audio/voice.h"
#include "audio_test_support.h"
#include "core/script_error.h"

namespace {

// Frame distances between rising zero crossings of one channel.
std::vector<long> periods(const std::vector<short>& v, int channels, int channel, long from, long to) {
    std::vector<long> out;
    long last = -1;
    for (long f = from + 1; f < to; ++f) {
        if (v[(f - 1) * channels + channel] < 0 && v[f * channels + channel] >= 0) {
            if (last >= 0) out.push_back(f - last);
            last = f;
        }
    }
    return out;
}

void expect_period(const std::vector<long>& p, long period) {
    ASSERT_GT(p.size(), 5u);
    for (long d : p) EXPECT_NEAR(d, period, 1);
}

class AudioSystemTest : public ::testing::Test {
protected:
    SDLStreamingAudioSystem audio{nullptr};  // never initialised: no device
    std::vector<short> mixed;                // everything mixed so far

    void mix_blocks(int n, int count = 8192) {
        for (int i = 0; i < n; ++i) {
            const size_t at = mixed.size();
            mixed.resize(at + count);
            audio.render(mixed.data() + at, count);
        }
    }
};

}  // namespace

TEST(OggDecoder, ConvertsRateAndChannelsKeepingEveryFrame) {
    struct Case {
        const char* file;
        int channels;
        long frames;  // output frames at 44,100 Hz
    };
    const Case cases[] = {
        {"sine441_mono_22k.ogg", 1, 4410},  // 2,205 frames at 22,050 Hz
        {"sine441_mono_22k.ogg", 2, 4410},  {"sine441_mono_44k.ogg", 1, 11025},
        {"sine441_mono_44k.ogg", 2, 11025}, {"stereo_44k.ogg", 1, 22050},
        {"stereo_44k.ogg", 2, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " as " + std::to_string(c.channels) + " channel(s)");
        OggDecoder d;
        ASSERT_EQ(d.open(sound_path(c.file).c_str(), c.channels), OggDecoder::kOpened);
        EXPECT_EQ(d.total_frames(), c.frames);
        std::vector<short> v = decode_all(sound_path(c.file), c.channels);
        EXPECT_EQ(static_cast<long>(v.size()), c.frames * c.channels);
        // 441 Hz on the left (and on a mono file's both sides) is a period
        // of 100 frames at 44,100 Hz: the sound keeps its pitch.
        expect_period(periods(v, c.channels, 0, 300, c.frames - 300), 100);
        if (c.channels == 2) {
            const bool mono = std::string(c.file).find("mono") != std::string::npos;
            if (mono) {
                for (long f = 0; f < c.frames; ++f) ASSERT_EQ(v[2 * f], v[2 * f + 1]) << f;
            } else {
                expect_period(periods(v, 2, 1, 300, c.frames - 300), 50);  // 882 Hz on the right
            }
        }
    }
}

TEST(OggDecoder, TellsAMissingFileFromOneThatIsNotVorbis) {
    OggDecoder a, b;
    EXPECT_EQ(a.open(sound_path("no_such_file.ogg").c_str(), 1), OggDecoder::kMissing);
    EXPECT_EQ(b.open(sound_path("not_vorbis.ogg").c_str(), 2), OggDecoder::kNotVorbis);
}

TEST_F(AudioSystemTest, EffectsLoadOncePerPathTextAndGainAndKeepBothChannels) {
    const std::string path = sound_path("stereo_44k.ogg");
    std::string same = path;  // another string of the same text
    Sound* half = audio.get_sound(path.c_str(), 0.5f);
    EXPECT_EQ(audio.get_sound(same.c_str(), 0.5f), half);
    Sound* whole = audio.get_sound(same.c_str(), 1.0f);
    EXPECT_NE(whole, half);  // another gain is another sound
    EXPECT_TRUE(audio.holds_sound(half));
    EXPECT_TRUE(audio.holds_sound(whole));
    EXPECT_FALSE(audio.holds_sound(&audio));
    auto* m = static_cast<MSound*>(half);
    const std::vector<short> both = decode_all(path, 2);
    ASSERT_EQ(m->channels, 2);
    ASSERT_EQ(m->nsamples, 2 * 22050);
    for (long i = 0; i < m->nsamples; ++i)
        ASSERT_EQ(m->samples[i], static_cast<short>(static_cast<int>(0.5f * both[i]))) << i;
    EXPECT_EQ(m->samples[m->nsamples], 0);  // the frame of zeros after the last
    EXPECT_EQ(m->samples[m->nsamples + 1], 0);
    // Volumes above 1 saturate rather than wrap.
    auto* loud = static_cast<MSound*>(audio.get_sound(sound_path("loud_mono_44k.ogg").c_str(), 4.0f));
    short top = 0, bottom = 0;
    for (long i = 0; i < loud->nsamples; ++i) {
        top = std::max(top, loud->samples[i]);
        bottom = std::min(bottom, loud->samples[i]);
    }
    EXPECT_EQ(top, 32767);
    EXPECT_EQ(bottom, -32768);
}

TEST_F(AudioSystemTest, AFileThatCannotBePlayedIsAScriptErrorNamingItAndStartsNothing) {
    const std::string missing = sound_path("no_such_file.ogg");
    const std::string bad = sound_path("not_vorbis.ogg");
    EXPECT_EQ(error_of([&] { audio.get_sound(missing.c_str(), 1); }),
              "sound file `" + missing + "' could not be found");
    EXPECT_EQ(error_of([&] { audio.get_sound(bad.c_str(), 1); }),
              "sound file `" + bad + "' couldn't be opened as vorbis");
    EXPECT_EQ(error_of([&] { audio.stream_sound(missing.c_str(), 0); }),
              "sound file `" + missing + "' could not be found");
    EXPECT_EQ(error_of([&] { audio.stream_sound(bad.c_str(), 0); }),
              "sound file `" + bad + "' couldn't be opened as vorbis");
    EXPECT_EQ(audio.next_sampler_handle, 0);
    EXPECT_TRUE(audio.queue.is_empty());
    EXPECT_EQ(audio.handles.count(), 0);
}

TEST_F(AudioSystemTest, HandlesCountIdsAcrossKindsAndLeaveTheTableOnceTheMixerPassesTheirEnd) {
    mix_blocks(1);  // the stream is at 8192
    Sound* effect = audio.get_sound(sound_path("sine441_mono_22k.ogg").c_str(), 1);
    AudioHandle* a = audio.play_sound(effect, 7);
    AudioHandle* b = audio.stream_sound(sound_path("stereo_44k.ogg").c_str(), audio.current_sample());
    AudioHandle* c = audio.play_sound(effect, 0);
    EXPECT_EQ(a->handle, 0);
    EXPECT_EQ(b->handle, 1);
    EXPECT_EQ(c->handle, 2);
    // An effect of N frames sounds for 2N stream samples.
    EXPECT_EQ(a->last_sample, 8192 + 2 * 4410);
    EXPECT_EQ(b->last_sample, 8192 + 2 * 22050);
    EXPECT_EQ(audio.sound_handle(1), b);
    EXPECT_EQ(audio.sound_handle(3), nullptr);

    a->reference();  // a script keeps `a`
    c->terminate();  // ends after a short fade; its end is where it stopped
    mix_blocks(1);
    EXPECT_EQ(c->last_sample.load(), 8192 + 2 * Voice::kRampFrames);
    EXPECT_FALSE(c->isCurrent());
    EXPECT_FALSE(c->playing());
    mix_blocks(1);  // 24576: past both effects' ends
    audio.step();
    EXPECT_EQ(audio.sound_handle(0), nullptr);
    EXPECT_EQ(audio.sound_handle(2), nullptr);
    EXPECT_EQ(audio.sound_handle(1), b);
    EXPECT_FALSE(a->isCurrent());
    EXPECT_EQ(a->refcount, 1);
    a->release();  // its deletion is queued for the audio thread
    EXPECT_FALSE(audio.queue.is_empty());
    mix_blocks(6);
    audio.step();
    EXPECT_EQ(audio.handles.count(), 0);
    EXPECT_EQ(audio.playlist.entries.count(), 0);
    EXPECT_EQ(audio.pls_allocator.in_use, 0);
}

TEST_F(AudioSystemTest, EffectsAndStreamsReachTheStreamAtTheirPositions) {
    mix_blocks(1);
    const long at = audio.current_sample();
    auto* effect = static_cast<MSound*>(audio.get_sound(sound_path("sine441_mono_22k.ogg").c_str(), 1));
    audio.play_sound(effect, 0);
    const long stream_at = at + 3 * 8192 + 1000;  // inside a later block
    audio.stream_sound(sound_path("stereo_44k.ogg").c_str(), stream_at);
    mix_blocks(10);
    for (long k = 0; k < effect->nsamples; ++k) {
        ASSERT_EQ(mixed[at + 2 * k], effect->samples[k]) << k;
        ASSERT_EQ(mixed[at + 2 * k + 1], effect->samples[k]) << k;
    }
    EXPECT_EQ(mixed[at + 2 * effect->nsamples], 0);
    // The effect's pitch in the output: 441 Hz, a period of 100 frames.
    std::vector<short> effect_part(mixed.begin() + at, mixed.begin() + at + 2 * effect->nsamples);
    expect_period(periods(effect_part, 2, 0, 200, effect->nsamples - 200), 100);
    // The stream, in order, at volume 0.8, left and right as in the file.
    const std::vector<short> music = decode_all(sound_path("stereo_44k.ogg"), 2);
    EXPECT_EQ(mixed[stream_at - 1], 0);
    for (size_t i = 0; i < music.size(); ++i)
        ASSERT_EQ(mixed[stream_at + i], static_cast<short>(static_cast<int>(0.8f * music[i]))) << i;
    EXPECT_EQ(mixed[stream_at + music.size()], 0);
}

TEST_F(AudioSystemTest, TwoEffectsSumAndSaturate) {
    auto* loud = static_cast<MSound*>(audio.get_sound(sound_path("loud_mono_44k.ogg").c_str(), 1));
    audio.play_sound(loud, 0);
    audio.play_sound(loud, 0);
    mix_blocks(1);
    int clipped = 0;
    for (long k = 0; k < 4096; ++k) {
        const int sum = 2 * loud->samples[k];
        const short expected = static_cast<short>(std::max(-32768, std::min(32767, sum)));
        ASSERT_EQ(mixed[2 * k], expected) << k;
        ASSERT_EQ(mixed[2 * k + 1], expected) << k;
        if (sum != expected) ++clipped;
    }
    EXPECT_GT(clipped, 100);
}

TEST_F(AudioSystemTest, AStreamCutOffMidFilePlaysWhatItHasWithoutHarmingTheMix) {
    // The file's end is gone, so it tells no length: the stream plays
    // nothing and leaves the list; the effect beside it plays in full.
    AudioHandle* h = audio.stream_sound(sound_path("truncated.ogg").c_str(), 0);
    auto* m = static_cast<MSound*>(audio.get_sound(sound_path("sine441_mono_44k.ogg").c_str(), 1));
    audio.play_sound(m, 0);
    mix_blocks(4);
    EXPECT_EQ(h->last_sample, 0);
    for (long k = 0; k < m->nsamples; ++k) ASSERT_EQ(mixed[2 * k], m->samples[k]) << k;
    EXPECT_EQ(audio.playlist.entries.count(), 0);
}

// The audio thread's work (render) touches no pool: the records it is done
// with wait on lock-free lists until the game thread's step returns them,
// so it never waits on a lock that the game thread holds while a pool grows.
TEST_F(AudioSystemTest, WhatTheMixerLetsGoOfReturnsToItsPoolsOnTheGameThread) {
    Sound* effect = audio.get_sound(sound_path("sine441_mono_44k.ogg").c_str(), 1);
    AudioHandle* h = audio.play_sound(effect, 0);
    h->reference();
    h->set_volume(0.5f);
    h->set_pan(0.25f);
    const int commands = audio.cmd_allocator.in_use;
    EXPECT_EQ(commands, 3);
    mix_blocks(4);  // past the sound's end: its entry leaves the play list
    EXPECT_EQ(audio.playlist.entries.count(), 0);
    EXPECT_EQ(audio.cmd_allocator.in_use, commands);
    EXPECT_EQ(audio.pls_allocator.in_use, 1);
    audio.step();
    EXPECT_EQ(audio.cmd_allocator.in_use, 0);
    EXPECT_EQ(audio.pls_allocator.in_use, 0);
    // A finished sound takes controls and nothing happens: none is queued.
    h->set_volume(0.1f);
    h->pause();
    h->stop();
    EXPECT_EQ(audio.cmd_allocator.in_use, 0);
    h->release();
    mix_blocks(1);
    audio.step();
    EXPECT_EQ(audio.cmd_allocator.in_use, 0);
}
