// The audio system the engine runs: SDL's audio device with a callback, a
// sound manager that loads and caches sound effects, and streams decoded
// while they play.
//
// Device format: 44,100 frames per second, signed 16-bit, two channels
// interleaved, 4096-frame buffers (8192 stream samples per callback). SDL
// converts when the hardware wants something else.
//
// A machine without sound: when SDL's audio cannot start or the device
// cannot be opened, one "WARNING:" line names SDL's reason and the system
// runs silent: step() does the device's work on the game thread, block by
// block as real time passes, so handles, ids and current_sample behave as
// they would with a device; the blocks go nowhere.
//
// Files are opened and checked on the game thread: a missing file or one
// that is not Ogg Vorbis is a script error naming the file, raised before
// any sound is queued.
#pragma once

#include <map>
#include <string>

#include "audio/audio_system.h"
#include "core/typeinfo.h"

// A decoded sound effect: frames of one or two channels (as the file has
// them) at 44,100 Hz, scaled by the gain it was loaded with, and one frame
// of zeros after the last.
struct MSound : Sound {
    long nsamples = 0;  // values: frames × channels
    int channels = 1;
    short* samples = nullptr;  // owned
    long frames() const { return nsamples / channels; }
    ~MSound() override;
};

// Loads sound effects once per path text and gain, and starts sounds.
class SoundMgr {
public:
    AudioSystem* system;
    // Keys: the path's text, a tab, the gain's bits in hex.
    std::map<std::string, MSound*> cache;

    explicit SoundMgr(AudioSystem* system) : system(system) {}
    ~SoundMgr();
    SoundMgr(const SoundMgr&) = delete;
    SoundMgr& operator=(const SoundMgr&) = delete;

    // The cached sound for this path and gain, or a newly decoded one
    // scaled by `volume` (values past the 16-bit range saturate). Script
    // error when the file is missing, not Ogg Vorbis, or corrupt.
    MSound* get_sync(const char* path, float volume);
    // Starts `sound` at the current sample.
    SAudioHandle* play(Sound* sound, const VoiceSettings& settings, const char* group);
    // Starts streaming `path` at stream position `start` (rounded up to a
    // frame boundary) at 0.8 times the volume asked for. Script error as
    // for get_sync.
    SAudioHandle* stream(const char* path, long start, const VoiceSettings& settings, const char* group);
    bool holds(const void* sound) const;
};

class SDLStreamingAudioSystem : public AudioSystem {
public:
    static constexpr int kRate = 44100;
    static constexpr int kBufferFrames = 4096;
    static constexpr int kBlockValues = 2 * kBufferFrames;

    SoundMgr manager;
    SDL_AudioDeviceID device = 0;
    bool subsystem = false;     // SDL's audio subsystem was started here
    bool held = false;          // close_device holds the device's lock
    bool silent = false;        // no device: step() mixes the blocks itself
    uint64_t silent_since = 0;  // SDL ticks when silence began
    short* silent_block = nullptr;

    explicit SDLStreamingAudioSystem(Zinder* engine);
    ~SDLStreamingAudioSystem() override;  // closes the device

    // Opens the device (or goes silent, see above).
    void initializer() override;
    // Stops the mixing for good: once it returns the callback has run for
    // the last time, so nothing the mixer reads may be in use. The game
    // goes on silent. Runs at the end of main and, for a process ended by
    // exit() (a script's os.exit), from an exit handler. It holds the
    // device's lock rather than closing the device: closing waits for the
    // device's thread, which may be asleep for a whole buffer (0.1-0.2 s),
    // and the game would take that long to quit. The destructor closes it.
    void close_device();
    bool step() override;

    Sound* get_sound(const char* path, float volume) override;
    AudioHandle* play_sound(Sound* sound, int flag) override;
    AudioHandle* stream_sound(const char* path, long start) override;
    AudioHandle* play_sound(Sound* sound, const VoiceSettings& settings, const char* group) override;
    AudioHandle* stream_sound(const char* path, long start, const VoiceSettings& settings,
                              const char* group) override;
    bool holds_sound(const void* sound) const override;

private:
    void go_silent(const char* what);
};

// The engine's audio system; the entry calls initialize() on it.
SDLStreamingAudioSystem* sdl_streaming_audio(Zinder* engine);
