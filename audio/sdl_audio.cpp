// The SDL audio device, the sound manager and silent running: see sdl_audio.h.
#include "audio/sdl_audio.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/ogg_decoder.h"
#include "audio/voice.h"
#include "core/script_error.h"

namespace {

// Streams play at this times the volume asked for.
constexpr float kStreamVolume = 0.8f;

// Each script_error call ends the function, since it is declared never to return; kNotVorbis and
// any other value reach the last message.
[[noreturn]] void file_error(const char* path, OggDecoder::OpenResult why) {
    if (why == OggDecoder::kMissing) script_error("sound file `%s' could not be found", path);
    if (why == OggDecoder::kBadRate)
        script_error("sound file `%s' has a sample rate outside %ld to %ld Hz", path, OggDecoder::kMinRate,
                     OggDecoder::kMaxRate);
    script_error("sound file `%s' couldn't be opened as vorbis", path);
}

// The device callback, on SDL's audio thread.
void fill_audio(void* userdata, Uint8* bytes, int len) {
    // `len` counts bytes; halving gives 16-bit values, so 16,384 bytes become 8,192 stream
    // samples.
    static_cast<AudioSystem*>(userdata)->render(reinterpret_cast<short*>(bytes), len / 2);
}

}  // namespace

// ---- sounds and the sound manager -------------------------------------------------

MSound::~MSound() { free(samples); }

SoundMgr::~SoundMgr() {
    for (auto& entry : cache) delete entry.second;
}

MSound* SoundMgr::get_sync(const char* path, float volume) {
    char gain[16];
    uint32_t bits;
    memcpy(&bits, &volume, sizeof bits);
    snprintf(gain, sizeof gain, "\t%08x", bits);
    const std::string key = std::string(path) + gain;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    OggDecoder decoder;
    // Channel count 0 keeps the file's own channels, at most two.
    const OggDecoder::OpenResult why = decoder.open(path, 0);
    if (why != OggDecoder::kOpened) file_error(path, why);
    const int c = decoder.channels();
    const long total = decoder.total_frames();
    // One more frame, of zeros, for the voice's interpolation past the end.
    short* values = static_cast<short*>(calloc(static_cast<size_t>(total + 1) * c, sizeof(short)));
    if (!values) script_error("sound file `%s' is too large", path);
    long n = 0;
    // A read of 0 ends the loop early, so n may fall short of the header's total.
    while (n < total) {
        const long got = decoder.read(values + n * c, total - n);
        if (got == 0) break;
        n += got;
    }
    if (decoder.corrupt()) {
        free(values);
        script_error("corrupt bitstream in %s", path);
    }
    // Truncates toward zero and saturates: with volume 2.0, a value of 20000 becomes 32767.
    for (long i = 0; i < n * c; ++i) {
        const float v = volume * values[i];
        values[i] = static_cast<short>(v > 32767.0f ? 32767 : (v < -32768.0f ? -32768 : static_cast<int>(v)));
    }
    // The zero frame follows frame n, the last one decoded, even when n is below total.
    for (long i = n * c; i < (n + 1) * c; ++i) values[i] = 0;
    MSound* sound = new MSound;
    sound->nsamples = n * c;
    sound->channels = c;
    sound->samples = values;
    cache.emplace(key, sound);
    return sound;
}

SAudioHandle* SoundMgr::play(Sound* sound, const VoiceSettings& settings, const char* group) {
    MSound* m = static_cast<MSound*>(sound);
    // The default group is "effects".
    const char* key = system->group_key(group ? group : "effects");
    VoiceSettings s = settings;
    s.group_gain = system->group_gain(key);
    // The sound starts at the system's current position, with the group's gain read at this
    // moment.
    return system->enqueue(new Voice(m->samples, m->frames(), m->channels, system->position(), s), settings, key);
}

SAudioHandle* SoundMgr::stream(const char* path, long start, const VoiceSettings& settings, const char* group) {
    auto decoder = std::make_unique<OggDecoder>();
    const OggDecoder::OpenResult why = decoder->open(path, 2);
    if (why != OggDecoder::kOpened) file_error(path, why);
    const char* key = system->group_key(group ? group : "music");
    VoiceSettings s = settings;
    s.base_gain = kStreamVolume;
    s.group_gain = system->group_gain(key);
    // An odd start is rounded up to the next frame, so 101 becomes 102.
    return system->enqueue(new Voice(std::move(decoder), path, start + (start & 1), s), settings, key);
}

bool SoundMgr::holds(const void* sound) const {
    // This is a linear scan comparing pointers only.
    for (const auto& entry : cache)
        if (entry.second == sound) return true;
    return false;
}

// ---- the streaming audio system --------------------------------------------------

SDLStreamingAudioSystem::SDLStreamingAudioSystem(Zinder* engine) : AudioSystem(engine), manager(this) {}

namespace {
// The system whose device is open, for the exit handler.
std::atomic<SDLStreamingAudioSystem*> g_open_device{nullptr};

void close_device_at_exit() {
    // After close_device has run, the load gives null and the handler does nothing.
    if (SDLStreamingAudioSystem* system = g_open_device.load()) system->close_device();
}
}  // namespace

void SDLStreamingAudioSystem::close_device() {
    SDLStreamingAudioSystem* self = this;
    // The slot is cleared only if it still names this system.
    g_open_device.compare_exchange_strong(self, nullptr);
    // The callback runs under this lock: once it is taken the callback has
    // returned, and it never starts again while the lock is held.
    if (device && !held) SDL_LockAudioDevice(device);
    held = device != 0;
}

SDLStreamingAudioSystem::~SDLStreamingAudioSystem() {
    close_device();
    // This releases the lock close_device left held, then closes the device.
    if (device) {
        SDL_UnlockAudioDevice(device);
        SDL_CloseAudioDevice(device);
    }
    // The subsystem is shut down only when this system started it.
    if (subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    free(silent_block);
}

SDLStreamingAudioSystem* sdl_streaming_audio(Zinder* engine) { return new SDLStreamingAudioSystem(engine); }

void SDLStreamingAudioSystem::go_silent(const char* what) {
    fprintf(stderr, "WARNING: %s: %s; the game runs without sound\n", what, SDL_GetError());
    silent = true;
    silent_since = SDL_GetTicks64();
    silent_block = static_cast<short*>(malloc(sizeof(short) * kBlockValues));
}

void SDLStreamingAudioSystem::initializer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
        go_silent("couldn't start audio");
        return;
    }
    subsystem = true;
    SDL_AudioSpec want;
    SDL_zero(want);
    want.freq = kRate;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    want.samples = kBufferFrames;
    want.callback = fill_audio;
    want.userdata = this;
    // The device starts paused; everything the callback uses exists already.
    device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (!device) {
        go_silent("Couldn't open audio");
        return;
    }
    // exit() runs the handlers and destroys statics while the device would
    // still be mixing: stop it first.
    static const bool handler_installed = atexit(close_device_at_exit) == 0;
    (void)handler_installed;
    g_open_device.store(this);
    SDL_PauseAudioDevice(device, 0);
}

bool SDLStreamingAudioSystem::step() {
    if (silent) {
        // The device's work, as real time passes, in the device's blocks.
        const uint64_t due = (SDL_GetTicks64() - silent_since) * (2 * kRate) / 1000;
        while (static_cast<uint64_t>(position()) + kBlockValues <= due) render(silent_block, kBlockValues);
    }
    return AudioSystem::step();
}

Sound* SDLStreamingAudioSystem::get_sound(const char* path, float volume) {
    return manager.get_sync(path, volume);
}

// The flag is ignored: default settings, default group.
AudioHandle* SDLStreamingAudioSystem::play_sound(Sound* sound, int) { return manager.play(sound, {}, nullptr); }

AudioHandle* SDLStreamingAudioSystem::stream_sound(const char* path, long start) {
    return manager.stream(path, start, {}, nullptr);
}

AudioHandle* SDLStreamingAudioSystem::play_sound(Sound* sound, const VoiceSettings& settings, const char* group) {
    return manager.play(sound, settings, group);
}

AudioHandle* SDLStreamingAudioSystem::stream_sound(const char* path, long start, const VoiceSettings& settings,
                                                   const char* group) {
    return manager.stream(path, start, settings, group);
}

bool SDLStreamingAudioSystem::holds_sound(const void* sound) const { return manager.holds(sound); }
