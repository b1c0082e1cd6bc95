// The audio system with SDL's audio: the `disk` driver writes the stream
// (raw signed 16-bit little-endian stereo) to a file, paced by
// SDL_DISKAUDIODELAY; a driver that cannot start or a device that cannot
// open leaves the system running silent with one warning.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audio/sdl_audio.h"
#include "audio_test_support.h"

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, const char*>> vars) {
        for (auto& [name, value] : vars) {
            const char* old = getenv(name);
            saved_.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
            setenv(name, value, 1);
        }
    }
    ~ScopedEnv() {
        for (auto& s : saved_) {
            if (s.had)
                setenv(s.name.c_str(), s.value.c_str(), 1);
            else
                unsetenv(s.name.c_str());
        }
    }

private:
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved_;
};

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::vector<short> read_raw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<short> v(bytes.size() / 2);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<short>(static_cast<unsigned char>(bytes[2 * i]) |
                                  (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return v;
}

}  // namespace

TEST(AudioDevice, TheDiskDriverReceivesEffectsAndStreamsAtTheirPositions) {
    char tmpl[] = "/tmp/zinder-audio-XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    const std::string out = std::string(tmpl) + "/stream.raw";
    ScopedEnv env{
        {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", out.c_str()}, {"SDL_DISKAUDIODELAY", "5"}};
    auto* audio = new SDLStreamingAudioSystem(nullptr);
    testing::internal::CaptureStderr();
    audio->initialize();
    const std::string warnings = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(audio->silent) << warnings;

    auto* effect = static_cast<MSound*>(audio->get_sound(sound_path("sine441_mono_22k.ogg").c_str(), 1));
    // The device's thread waits while the sounds start, so that none of
    // them starts in a block that is already mixed (a slow machine could
    // otherwise mix several blocks between the two calls).
    SDL_LockAudioDevice(audio->device);
    AudioHandle* h = audio->play_sound(effect, 0);
    const long effect_at = h->last_sample - 2 * effect->nsamples;
    const long stream_at = h->last_sample + 5000;
    AudioHandle* s = audio->stream_sound(sound_path("stereo_44k.ogg").c_str(), stream_at);
    SDL_UnlockAudioDevice(audio->device);
    const long end = s->last_sample;
    const std::vector<short> values(effect->samples, effect->samples + effect->nsamples);
    ASSERT_TRUE(wait_until([&] { return audio->current_sample() > end + 8192; }, std::chrono::seconds(20)));
    audio->step();
    EXPECT_EQ(audio->sound_handle(h->handle), nullptr);
    EXPECT_EQ(audio->sound_handle(s->handle), nullptr);
    delete audio;  // closes the device: the file is complete

    const std::vector<short> file = read_raw(out);
    // SDL may write silence of its own before the first mixed block (while
    // the device is still paused), so the file's start is not sample 0:
    // the effect, the first sound, tells where the mix begins. The
    // positions checked are then those of the mix, exactly.
    long k0 = 0;
    while (k0 < static_cast<long>(values.size()) && values[k0] == 0) ++k0;
    ASSERT_LT(k0, static_cast<long>(values.size()));
    long first = 0;
    while (first < static_cast<long>(file.size()) && file[first] == 0) ++first;
    const long lead = first - (effect_at + 2 * k0);
    ASSERT_GE(lead, 0) << "a sound started before its position";
    const short* written = file.data() + lead;
    ASSERT_GE(static_cast<long>(file.size()) - lead, end + 1000);
    for (long k = 0; k < static_cast<long>(values.size()); ++k) {
        ASSERT_EQ(written[effect_at + 2 * k], values[k]) << k;
        ASSERT_EQ(written[effect_at + 2 * k + 1], values[k]) << k;
    }
    const std::vector<short> music = decode_all(sound_path("stereo_44k.ogg"), 2);
    for (size_t i = 0; i < music.size(); ++i)
        ASSERT_EQ(written[stream_at + i], static_cast<short>(static_cast<int>(0.8f * music[i]))) << i;
    for (long i = end; i < end + 1000; ++i) ASSERT_EQ(written[i], 0) << i;
    std::remove(out.c_str());
    rmdir(tmpl);
}

TEST(AudioDevice, WithoutADeviceTheSystemWarnsOnceAndRunsSilentWithGameTime) {
    struct Case {
        const char* what;
        const char* driver;
        const char* file;
        const char* reason;  // part of the warning
    };
    const Case cases[] = {
        {"SDL's audio cannot start", "no_such_driver", "", "couldn't start audio"},
        {"the device cannot open", "disk", "/nonexistent-folder/stream.raw", "Couldn't open audio"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedEnv env{{"SDL_AUDIODRIVER", c.driver}, {"SDL_DISKAUDIOFILE", c.file}};
        auto* audio = new SDLStreamingAudioSystem(nullptr);
        testing::internal::CaptureStderr();
        audio->initialize();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(audio->silent);
        EXPECT_EQ(err.rfind("WARNING: ", 0), 0u) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

        Sound* effect = audio->get_sound(sound_path("sine441_mono_22k.ogg").c_str(), 1);
        // The device's thread waits while the sounds start, so that none of
        // them starts in a block that is already mixed (a slow machine could
        // otherwise mix several blocks between the two calls).
        SDL_LockAudioDevice(audio->device);
        AudioHandle* h = audio->play_sound(effect, 0);
        AudioHandle* s = audio->stream_sound(sound_path("sine441_mono_44k.ogg").c_str(), 0);
        EXPECT_EQ(h->handle, 0);
        EXPECT_EQ(s->handle, 1);
        // 0.25 s of sound: gone from the table once that much time has passed.
        ASSERT_TRUE(wait_until(
            [&] {
                audio->step();
                return audio->sound_handle(1) == nullptr;
            },
            std::chrono::seconds(10)));
        EXPECT_EQ(audio->sound_handle(0), nullptr);
        EXPECT_GE(audio->current_sample(), s->last_sample);
        EXPECT_EQ(audio->playlist.entries.count(), 0);
        delete audio;
    }
}

// close_device ends the mixing for good without waiting for the device's
// thread (which may be asleep for a whole buffer): after it, no block is
// mixed however long the device runs; deleting the system closes it.
TEST(AudioDevice, ClosingStopsTheMixingAtOnceAndForGood) {
    ScopedEnv env{{"SDL_AUDIODRIVER", "dummy"}};
    auto* audio = new SDLStreamingAudioSystem(nullptr);
    audio->initialize();
    ASSERT_FALSE(audio->silent);
    const long started = audio->current_sample();
    ASSERT_TRUE(wait_until([&] { return audio->current_sample() > started; }, std::chrono::seconds(10)));
    audio->close_device();
    audio->close_device();  // a second call (the exit handler's) is harmless
    const long stopped = audio->current_sample();
    // Two of the dummy device's buffers: it would have mixed in that time.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(audio->current_sample(), stopped);
    delete audio;
}
