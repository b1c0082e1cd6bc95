// The audio system: the engine's one interface for sound, and the handles
// the game thread gets back for the sounds it starts.
//
// Two threads meet here. The game thread starts sounds, asks for handles
// and runs step() once per frame; the audio thread (the device callback, or
// the game thread itself when there is no device, see sdl_audio.h) owns the
// play list. The game thread never touches the play list: it queues
// commands (insert, the controls of a sound, detach a handle) that the
// audio thread runs, oldest first, before it mixes each block. Shared
// between the threads: the command queue (locked per push and take, never
// while allocating), the play list's current sample and each handle's
// last_sample (atomics the audio thread writes), and two lock-free lists
// on which the audio thread hands back the command records and play-list
// entries it is done with. The game thread empties them in step() into
// their pools and deletes what they own, so the audio thread never takes
// a pool's lock (which the game thread holds while a pool grows) and never
// frees memory.
//
// Positions are stream samples: 16-bit values of the interleaved stereo
// output, counted from the opening of the device; a frame is two of them.
// Every sound starts on a frame boundary (an even position).
//
// Handles: enqueue() makes an SAudioHandle with one reference, held by the
// handle table until the first step() after the mixer has passed the
// sound's last sample (a looping or paused sound's is kNoEnd: it stays
// until stopped). Scripts take their own references. The last reference
// queues a command that detaches the handle from its voice on the audio
// thread; the game thread deletes the handle when that command comes back.
#pragma once

#include <SDL.h>

#include <atomic>
#include <map>
#include <string>

#include "core/command_queue.h"
#include "core/listlib.h"
#include "core/memlib.h"
#include "core/task.h"
#include "audio/playlist.h"
#include "script/ooc.h"

class Zinder;
class AudioSystem;
struct AudioCommand;
struct VoiceSettings;

// A command the audio thread runs: fn(command). Its record then goes back
// to the game thread (the retired list), which runs its dispose function,
// if any, and returns the record to its pool.
using AudioCommandFn = void (*)(AudioCommand*);

struct AudioCommand {
    Command command;
    AudioCommandFn run;
    AudioCommandFn dispose;  // game thread, after the run; may be null
    AudioSystem* system;
    void* arg;
    long id;  // the sound a control names
    float a, b;
    AudioCommand* retired_next;
};

// The range of each number a script gives for a sound.
struct SoundLimits {
    static constexpr float kMaxVolume = 8.0f;
    static constexpr float kMinPitch = 1.0f / 16.0f;
    static constexpr float kMaxPitch = 16.0f;
    static constexpr float kMaxFadeSeconds = 3600.0f;
};
// Script error unless `value` is finite and within lo … hi; `what` names it.
void check_sound_number(const char* what, float value, float lo, float hi);

// A loaded sound, held by the sound manager; opaque to the game.
struct Sound {
    virtual ~Sound() = default;
};

class AudioHandle : public Object {
    ZREFLECTED
    long handle = 0;                   // the sound's id
    std::atomic<long> last_sample{0};  // stream position just past the sound's last value

    AudioHandle() = default;
    // True while the sound has not finished; the base class always is.
    virtual bool isCurrent();
    // Stops the sound (click-free); the base class does nothing.
    virtual void terminate() {}

    // Script reads of the two numbers; scripts cannot write them.
    long get_handle() const { return handle; }
    long get_last_sample() const { return last_sample.load(std::memory_order_acquire); }
    void set_handle(long);
    void set_last_sample(long);

    // The controls. What a script set is kept here (game thread) and read
    // back; a sound on the mixer passes each change on (control()). A
    // stopped or finished sound takes them and nothing happens.
    float volume = 1.0f, pan = 0.0f, pitch = 1.0f;
    bool looping = false;
    bool paused = false, stopped = false;
    float get_volume() const { return volume; }
    void set_volume(float v);
    float get_pan() const { return pan; }
    void set_pan(float p);
    float get_pitch() const { return pitch; }
    void set_pitch(float p);
    void set_looping(int on);  // a boolean from scripts (or 0 and 1)
    virtual bool playing_now();
    bool playing() { return playing_now(); }
    // looping() reads, looping(on) sets (a raw method: the binding has no
    // boolean property).
    int script_looping(lua_State* L, int self);
    void stop();
    void pause();
    void resume();
    void fade(float to_volume, float seconds);

    enum Control { kVolume, kPan, kPitch, kLooping, kPause, kStop, kGroupGain };
    virtual void control(Control, float, float) {}

    // The handle table's link; ids only grow, so appending keeps it sorted.
    struct TableLink {
        DLLNode_ node;
        AudioHandle* handle;
    } table_link{{}, this};
};

// The handle of a sound on the streaming system's play list. Only the audio
// system makes them.
class SAudioHandle : public AudioHandle {
    ZREFLECTED
    using Owner = NoOwner;
    AudioSystem* system;
    const char* group;  // a key of the system's group table

    SAudioHandle(AudioSystem* system, long id, long last_sample);
    bool isCurrent() override;
    bool playing_now() override;
    void terminate() override;
    void control(Control what, float a, float b) override;
    // The last reference went: queue the deletion for the audio thread.
    void destroy() override;

    // Handles come from a pool: starting a sound touches no heap.
    static void* operator new(size_t size);
    static void operator delete(void* p);
};

class AudioSystem : public Task {
public:
    SDL_mutex* mutex;  // guards the handle table for step and sound_handle
    Zinder* engine;
    SimpleDLL handles;  // AudioHandle::TableLink, ascending ids
    long next_sampler_handle = 0;

    FixedAllocator pls_allocator;  // PlayListSample records
    FixedAllocator cmd_allocator;  // Command records of `queue`
    CommandQueue queue;            // game thread -> audio thread
    PlayList playlist;             // audio thread only, but for `current`
    // Commands the audio thread has run, for the game thread to dispose of
    // and return to their pool: the audio thread never touches a pool.
    std::atomic<AudioCommand*> retired{nullptr};
    // Sound groups by name (game thread): each one's volume; "master"
    // scales every sound, "music" holds streams and "effects" effects
    // unless a sound names another group.
    std::map<std::string, float> groups{{"master", 1.0f}, {"music", 1.0f}, {"effects", 1.0f}};

    explicit AudioSystem(Zinder* engine);
    // Frees what is left on the play list and in the queue. The device must
    // be closed first (derived classes do it) and no script may still hold
    // a handle.
    virtual ~AudioSystem();

    // Drops the handles of finished sounds and returns what the audio
    // thread let go of to its pools (game thread, once per frame).
    bool step() override;
    // Returns what the audio thread let go of to its pools (game thread).
    void collect();

    // Sound groups (game thread). The group's key, made on first use.
    const char* group_key(const char* name);
    // master × the group's volume (the master's own: the master volume).
    float group_gain(const char* key) const;
    // Sets a group's volume (script error when out of range) and passes
    // the new gain on to every sound of the group still in the table.
    void set_group_volume(const char* name, float volume);
    float group_volume(const char* name);

    virtual Sound* get_sound(const char* path, float volume) = 0;
    virtual AudioHandle* play_sound(Sound* sound, int flag) = 0;
    virtual AudioHandle* stream_sound(const char* path, long start) = 0;
    // The same with the script's choices: its volume, pan, pitch and
    // looping, and the group it plays in (null: "effects" for effects,
    // "music" for streams). Values are checked by the caller.
    virtual AudioHandle* play_sound(Sound* sound, const VoiceSettings& settings, const char* group) = 0;
    virtual AudioHandle* stream_sound(const char* path, long start, const VoiceSettings& settings,
                                      const char* group) = 0;
    virtual long current_sample() const { return playlist.current_sample(); }
    // True when `sound` is one this system loaded and still keeps.
    virtual bool holds_sound(const void* sound) const = 0;
    // The handle with that id while it is in the table, or null.
    AudioHandle* sound_handle(long id);

    // Starts `sampler` (game thread): a handle with one reference, held by
    // the table; the sampler belongs to the play list from now on. A voice
    // reports to the handle; `settings` and `group` become the handle's.
    SAudioHandle* enqueue(Sampler* sampler);
    SAudioHandle* enqueue(Sampler* sampler, const VoiceSettings& settings, const char* group);
    // Queues fn(command) for the audio thread, with `dispose` for the game
    // thread afterwards.
    void send(AudioCommandFn fn, void* arg, AudioCommandFn dispose = nullptr, long id = 0, float a = 0.0f,
              float b = 0.0f);
    // Queues a control of the sound `id`.
    void send_control(long id, AudioHandle::Control what, float a, float b);

    // The audio thread's work for one block of `count` stream samples: run
    // the queued commands, then mix.
    void render(short* out, int count);
    // Runs the queued commands (audio thread).
    void run_commands();

    // The current sample as the game thread reads it.
    long position() const { return playlist.current_sample(); }
};

// The engine's audio system (ZINDER->audio), or null before one is built.
AudioSystem* engine_audio();
