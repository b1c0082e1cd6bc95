// The audio system: the engine's one interface for sound, and the handles
// the game thread gets back for the sounds it starts.
//
// Two threads meet here. The game thread starts sounds, asks for handles
// and runs step() once per frame; the audio thread (the device callback, or
// the game thread itself when there is no device, see sdl_audio.h) owns the
// play list. The game thread never touches the play list: it queues
// commands (insert, terminate, destroy) that the audio thread runs, oldest
// first, before it mixes each block. Shared between the threads: the
// command queue (locked per push and take), the pools (locked), and the
// play list's current sample (an atomic the audio thread writes).
//
// Positions are stream samples: 16-bit values of the interleaved stereo
// output, counted from the opening of the device; a frame is two of them.
// Every sound starts on a frame boundary (an even position).
//
// Handles: enqueue() makes an SAudioHandle with one reference, held by the
// handle table until the first step() after the mixer has passed the
// sound's last sample. Scripts take their own references. The last
// reference queues the handle's deletion, so that it is deleted on the
// audio thread after every command queued before that may still name it.
#pragma once

#include <SDL.h>

#include "core/command_queue.h"
#include "core/listlib.h"
#include "core/memlib.h"
#include "core/task.h"
#include "audio/playlist.h"
#include "script/ooc.h"

class Zinder;
class AudioSystem;

// A command the audio thread runs: fn(system, arg).
using AudioCommandFn = void (*)(AudioSystem*, void*);

// A loaded sound, held by the sound manager; opaque to the game.
struct Sound {
    virtual ~Sound() = default;
};

class AudioHandle : public Object {
    ZREFLECTED
    long handle = 0;       // the sound's id
    long last_sample = 0;  // stream position just past the sound's last value

    AudioHandle() = default;
    // True while the sound has not finished; the base class always is.
    virtual bool isCurrent();
    // Stops the sound; the base class does nothing.
    virtual void terminate() {}

    // Script reads of the two numbers; scripts cannot write them.
    long get_handle() const { return handle; }
    long get_last_sample() const { return last_sample; }
    void set_handle(long);
    void set_last_sample(long);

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

    SAudioHandle(AudioSystem* system, long id, long last_sample);
    bool isCurrent() override;
    void terminate() override;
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

    explicit AudioSystem(Zinder* engine);
    // Frees what is left on the play list and in the queue. The device must
    // be closed first (derived classes do it) and no script may still hold
    // a handle.
    virtual ~AudioSystem();

    // Drops the handles of finished sounds (game thread, once per frame).
    bool step() override;

    virtual Sound* get_sound(const char* path, float volume) = 0;
    virtual AudioHandle* play_sound(Sound* sound, int flag) = 0;
    virtual AudioHandle* stream_sound(const char* path, long start) = 0;
    virtual long current_sample() const { return playlist.current_sample(); }
    // True when `sound` is one this system loaded and still keeps.
    virtual bool holds_sound(const void* sound) const = 0;
    // The handle with that id while it is in the table, or null.
    AudioHandle* sound_handle(long id);

    // Starts `sampler` (game thread): a handle with one reference, held by
    // the table; the sampler belongs to the play list from now on.
    SAudioHandle* enqueue(Sampler* sampler);
    // Queues fn(this, arg) for the audio thread.
    void send(AudioCommandFn fn, void* arg);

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
