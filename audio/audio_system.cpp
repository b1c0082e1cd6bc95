// The audio system's handles, command queue and handle table: see
// audio_system.h.
#include "audio/audio_system.h"

#include "core/fail.h"
#include "core/script_error.h"
#include "core/zinder.h"

#include <cmath>

#include "audio/voice.h"

namespace {

// Never destroyed: a script's os.exit destroys statics while the device
// may still be open; the audio thread never touches a pool, but the
// handles' pool outlives every handle this way without an order to keep.
FixedAllocator& handle_pool() {
    static FixedAllocator& pool = *new FixedAllocator(sizeof(SAudioHandle), 128, "audio_handle_allocator");
    return pool;
}
// Like the handle pool, it is never destroyed, and it serves Voice's own operator new and delete
// below.
FixedAllocator& voice_pool() {
    static FixedAllocator& pool = *new FixedAllocator(sizeof(Voice), 128, "voice_allocator");
    return pool;
}

// Runs on the audio thread, which owns the play list. The result is null when the entry has left
// the list or when its sampler is not a Voice, and callers treat both cases as nothing to change.
Voice* voice_of(AudioSystem* system, long id) {
    PlayListSample* e = system->playlist.find(id);
    return e ? dynamic_cast<Voice*>(e->sampler) : nullptr;
}

// The entry made by enqueue passes to the play list here. No dispose is set, because the play list
// hands entries back through its own collect.
void insert_sample(AudioCommand* c) { c->system->playlist.insert(static_cast<PlayListSample*>(c->arg)); }

// The handle is going: its voice stops reporting to it; the game thread
// deletes it once this command comes back.
void detach_handle(AudioCommand* c) {
    // Clearing report first means the voice never writes last_sample into a handle that
    // delete_handle, run later in collect on the game thread, has freed.
    if (Voice* v = voice_of(c->system, c->id)) v->report = nullptr;
}
// The dispose of destroy's command: it runs on the game thread, and only after detach_handle has
// run on the audio thread.
void delete_handle(AudioCommand* c) { delete static_cast<AudioHandle*>(c->arg); }

void control_voice(AudioCommand* c) {
    Voice* v = voice_of(c->system, c->id);
    if (!v) return;  // finished already: nothing to change
    // The control code travels in arg as an integer, packed by send_control. a is the value; b is
    // used only by kVolume, as the ramp length (fade(0.5, 2) gives b = 88200).
    switch (static_cast<AudioHandle::Control>(reinterpret_cast<intptr_t>(c->arg))) {
        case AudioHandle::kVolume: v->set_volume(c->a, static_cast<long>(c->b)); break;
        case AudioHandle::kPan: v->set_pan(c->a); break;
        case AudioHandle::kPitch: v->set_pitch(c->a); break;
        // Any nonzero a means on; the handle sends 1.0 or 0.0.
        case AudioHandle::kLooping: v->set_looping(c->a != 0.0f); break;
        case AudioHandle::kPause: v->set_paused(c->a != 0.0f); break;
        case AudioHandle::kStop: v->stop(); break;
        case AudioHandle::kGroupGain: v->set_group_gain(c->a); break;
    }
}

}  // namespace

// NaN gets its own message before the range test, which catches infinities and out-of-range
// values. For example, volume 9 against 0 to 8 reports "got 9".
void check_sound_number(const char* what, float value, float lo, float hi) {
    if (std::isnan(value))
        script_error("%s must be a number from %g to %g, got nan", what, static_cast<double>(lo),
                     static_cast<double>(hi));
    if (!std::isfinite(value) || value < lo || value > hi)
        script_error("%s must be a number from %g to %g, got %g", what, static_cast<double>(lo),
                     static_cast<double>(hi), static_cast<double>(value));
}

// Null both before the engine exists and while it has no audio system.
AudioSystem* engine_audio() { return ZINDER ? static_cast<AudioSystem*>(ZINDER->audio) : nullptr; }

// ---- handles ----------------------------------------------------------------------

bool AudioHandle::isCurrent() { return true; }

// The engine keeps both numbers; a script's write would only make them lie.
void AudioHandle::set_handle(long) { script_error("AudioHandle.handle is read-only"); }
void AudioHandle::set_last_sample(long) { script_error("AudioHandle.last_sample is read-only"); }

// ---- controls -----------------------------------------------------------------

bool AudioHandle::playing_now() { return false; }

// self is the handle's stack index, so any argument after it makes this a set. Any type but
// boolean, nil included, is a script error. The return is the count of Lua results: 0 after a set,
// 1 after a read.
int AudioHandle::script_looping(lua_State* L, int self) {
    if (lua_gettop(L) > self) {
        if (lua_type(L, self + 1) != LUA_TBOOLEAN)
            script_error("AudioHandle.looping takes a boolean, got %s", lua_typename(L, lua_type(L, self + 1)));
        set_looping(lua_toboolean(L, self + 1));
        return 0;
    }
    lua_pushboolean(L, looping);
    return 1;
}

// The value is checked, then kept for readback, then passed to control. The base class's control
// does nothing, so a bare handle only stores it.
void AudioHandle::set_volume(float v) {
    check_sound_number("AudioHandle.volume", v, 0.0f, SoundLimits::kMaxVolume);
    volume = v;
    control(kVolume, v, 0.0f);
}

void AudioHandle::set_pan(float p) {
    check_sound_number("AudioHandle.pan", p, -1.0f, 1.0f);
    pan = p;
    control(kPan, p, 0.0f);
}

void AudioHandle::set_pitch(float p) {
    check_sound_number("AudioHandle.pitch", p, SoundLimits::kMinPitch, SoundLimits::kMaxPitch);
    pitch = p;
    control(kPitch, p, 0.0f);
}

// Any nonzero int turns looping on.
void AudioHandle::set_looping(int on) {
    looping = on != 0;
    control(kLooping, on ? 1.0f : 0.0f, 0.0f);
}

// The flags make repeats queue nothing. stopped is never cleared, so a stopped handle stays
// stopped.
void AudioHandle::stop() {
    if (stopped) return;
    stopped = true;
    control(kStop, 0.0f, 0.0f);
}

void AudioHandle::pause() {
    if (paused) return;
    paused = true;
    control(kPause, 1.0f, 0.0f);
}

void AudioHandle::resume() {
    if (!paused) return;
    paused = false;
    control(kPause, 0.0f, 0.0f);
}

// volume takes the target at once, so reads return it before the ramp ends. seconds becomes
// seconds × 44100 in b: 0.5 s gives 22050.
void AudioHandle::fade(float to_volume, float seconds) {
    check_sound_number("fade's to_volume", to_volume, 0.0f, SoundLimits::kMaxVolume);
    check_sound_number("fade's seconds", seconds, 0.0f, SoundLimits::kMaxFadeSeconds);
    volume = to_volume;
    control(kVolume, to_volume, seconds * 44100.0f);
}

// group stays null unless the settings overload of enqueue sets it, and set_group_volume skips
// handles without a group.
SAudioHandle::SAudioHandle(AudioSystem* s, long id, long last) : system(s), group(nullptr) {
    handle = id;
    last_sample = last;
}

// last_sample is moved by the voice through its report pointer. With position 1000 and last_sample
// 5000, the sound is current.
bool SAudioHandle::isCurrent() { return system->position() < get_last_sample(); }

bool SAudioHandle::playing_now() { return !stopped && !paused && isCurrent(); }

void SAudioHandle::terminate() { stop(); }

void SAudioHandle::control(Control what, float a, float b) {
    // Nothing left to change: the sound has ended, or is ending after a stop.
    if (!isCurrent() || (what != kStop && stopped)) return;
    system->send_control(handle, what, a, b);
}

// The id lets the audio thread find the voice to detach; the game thread deletes this handle when
// the record comes back.
void SAudioHandle::destroy() { system->send(&detach_handle, this, &delete_handle, handle); }

void* SAudioHandle::operator new(size_t) { return handle_pool().alloc(); }
void SAudioHandle::operator delete(void* p) { handle_pool().free(p); }

void* Voice::operator new(size_t) { return voice_pool().alloc(); }
void Voice::operator delete(void* p) { voice_pool().free(p); }

// Scripts can never construct one; enqueue is the only maker.
Object* SAudioHandle::CreateInstance(Object*) { script_error("sound handles are made by the audio system"); }

ZCLASS(AudioHandle, Object,
       "A playing sound, as `game:play_sound` and `game:stream_sound` return it: its id, when "
       "it ends, and its controls. Changes reach the mixer at its next block (within 0.1 s) "
       "and ramp over a few milliseconds, so none clicks. A stopped or finished sound takes "
       "every call and nothing happens; a bare one from `game:create_object` stands for no "
       "sound.")
    ZGETSET(handle, get_handle, set_handle,
            "The sound's id, for `game:sound_handle`; ids count up from 0 as sounds start. "
            "Read-only.")
    ZGETSET(last_sample, get_last_sample, set_last_sample,
            "The stream position just past the sound's end as things stand: it plays while "
            "`game:current_sample()` is below this. It moves with the pitch, becomes where "
            "the sound stopped once stopped, and is huge while it loops or is paused. "
            "Read-only.")
    ZGETSET(volume, get_volume, set_volume,
            "(number) The sound's own volume, 0 to 8 (1 as loaded; louder clips); the "
            "sound's group and the master volume scale it further.")
    ZGETSET(pan, get_pan, set_pan,
            "(number) -1 (left) to 1 (right), 0 centred, at equal power: a mono sound moves "
            "between the sides, a stereo one turns its far side down.")
    ZGETSET(pitch, get_pitch, set_pitch,
            "(number) The playback rate, 1/16 to 16: 2 plays an octave up in half the time. "
            "Changes glide over about 20 ms.")
    ZMETHOD_NAMED("looping", script_looping, Raw,
            "(on?: boolean) -> boolean? Whether the sound starts again at its end, with no gap (a stream "
            "too). `looping()` reads it, `looping(true)` sets it; turning it off lets the "
            "present pass end.")
    ZMETHOD(playing,
            "-> boolean True while the sound sounds: started, not paused, stopped or "
            "finished.")
    ZMETHOD(stop, "Ends the sound (a few-millisecond fade out); it cannot be started again.")
    ZMETHOD(pause, "Holds the sound where it is, silent, until `resume`.")
    ZMETHOD(resume, "Goes on with a paused sound from where it was held.")
    ZMETHOD(fade,
            "(to_volume, seconds) Moves `volume` to `to_volume` (0 to 8) evenly over "
            "`seconds` (0 to 3600). A fade to 0 leaves the sound playing, silent: stop it "
            "when the fade is over if it should end.")
ZCLASS_END

ZCLASS_OWN_FACTORY(SAudioHandle, AudioHandle,
                   "The handle of a sound on the engine's mixer: what the game's sound methods "
                   "return. Only the audio system makes them.")
    ZMADE_BY("`game:play_sound(sound)` or `game:stream_sound(path, start)`")
ZCLASS_END

// ---- the system -------------------------------------------------------------------

AudioSystem::AudioSystem(Zinder* e)
    : mutex(SDL_CreateMutex()),
      engine(e),
      pls_allocator(sizeof(PlayListSample), 128, "pls_allocator"),
      cmd_allocator(sizeof(AudioCommand), 128, "audio_cmd_allocator"),
      playlist(&pls_allocator) {}

// Teardown runs on the game thread, with the device closed. Queued commands run and are collected
// first. Releasing the table's references can then reach destroy and queue detach commands, so
// run_commands and collect must run a second time before those handles are deleted and the mutex
// goes.
AudioSystem::~AudioSystem() {
    // Commands still queued (inserts, controls, deletions) run now, so
    // that whatever they own is freed.
    run_commands();
    collect();
    while (handles.head) {
        DLLNode_* n = handles.head;
        handles.remove_node(n);
        reinterpret_cast<AudioHandle::TableLink*>(n)->handle->release();
    }
    run_commands();
    collect();
    SDL_DestroyMutex(mutex);
}

// Runs on the game thread, where the pool may grow. run_commands casts the Command back to its
// AudioCommand, so command must stay the record's first member.
void AudioSystem::send(AudioCommandFn fn, void* arg, AudioCommandFn dispose, long id, float a, float b) {
    auto* c = static_cast<AudioCommand*>(cmd_allocator.alloc());  // game thread: the pool may grow here
    new (&c->command) Command(nullptr, c);
    c->run = fn;
    c->dispose = dispose;
    c->system = this;
    c->arg = arg;
    c->id = id;
    c->a = a;
    c->b = b;
    c->retired_next = nullptr;
    queue.push(&c->command);
}

void AudioSystem::send_control(long id, AudioHandle::Control what, float a, float b) {
    // Controls own nothing, so they need no dispose.
    send(&control_voice, reinterpret_cast<void*>(static_cast<intptr_t>(what)), nullptr, id, a, b);
}

// The audio thread takes records oldest first and runs each one. It then pushes the record onto
// retired. A failed compare_exchange_weak reloads head and retries. The release pairs with
// collect's acquire, so the game thread sees what the run wrote.
void AudioSystem::run_commands() {
    while (Command* taken = queue.try_take()) {
        auto* c = reinterpret_cast<AudioCommand*>(taken);
        c->run(c);
        // Back to the game thread, which returns the record to its pool.
        AudioCommand* head = retired.load(std::memory_order_relaxed);
        do c->retired_next = head;
        while (!retired.compare_exchange_weak(head, c, std::memory_order_release, std::memory_order_relaxed));
    }
}

// The exchange takes the whole list at once. The list is newest first, so records are disposed in
// the reverse of the order they ran.
void AudioSystem::collect() {
    AudioCommand* c = retired.exchange(nullptr, std::memory_order_acquire);
    while (c) {
        AudioCommand* next = c->retired_next;
        if (c->dispose) c->dispose(c);
        cmd_allocator.free(c);
        c = next;
    }
    playlist.collect();
}

// Commands run before the mix, so every change queued before this block applies to it.
void AudioSystem::render(short* out, int count) {
    run_commands();
    playlist.fill_buffer(out, count);
}

SAudioHandle* AudioSystem::enqueue(Sampler* sampler) {
    auto* entry = static_cast<PlayListSample*>(pls_allocator.alloc());
    entry->node = DLLNode_();
    entry->sampler = sampler;
    // Ids only grow, so appending to the table keeps it in ascending order.
    entry->id = next_sampler_handle++;
    entry->retired_next = nullptr;
    Voice* voice = dynamic_cast<Voice*>(sampler);
    // Without a voice the end is start + length: start 1000 and length 500 give 1500.
    auto* h = new SAudioHandle(this, entry->id, voice ? voice->expected_end() : sampler->start + sampler->length);
    if (voice) voice->report = &h->last_sample;
    // report is set before the insert is queued, so the voice reports to the handle from its first
    // block.
    send(&insert_sample, entry);
    // Only the game thread writes the table; the lock keeps sound_handle
    // and step, which may run elsewhere, from seeing it half changed.
    SDL_LockMutex(mutex);
    handles.add_tail_node(&h->table_link.node);
    SDL_UnlockMutex(mutex);
    return h;
}

// These fields are only for script readback; no control is sent from here.
SAudioHandle* AudioSystem::enqueue(Sampler* sampler, const VoiceSettings& settings, const char* group) {
    SAudioHandle* h = enqueue(sampler);
    h->volume = settings.volume;
    h->pan = settings.pan;
    h->pitch = settings.pitch;
    h->looping = settings.looping;
    h->group = group;
    return h;
}

const char* AudioSystem::group_key(const char* name) {
    auto it = groups.find(name);
    // A new group starts at volume 1. Since std::map nodes never move, the returned pointer stays
    // valid, and set_group_volume can compare groups by pointer.
    if (it == groups.end()) it = groups.emplace(name, 1.0f).first;
    return it->first.c_str();
}

float AudioSystem::group_gain(const char* key) const {
    // at throws for an unknown key, so key must come from group_key. With master 0.5 and music
    // 0.8, music's gain is 0.4; master's own gain is 0.5.
    const float master = groups.at("master");
    return std::string(key) == "master" ? master : master * groups.at(key);
}

float AudioSystem::group_volume(const char* name) { return groups[group_key(name)]; }

// A master change resends the gain of every grouped handle; any other change resends only that
// group's. Finished handles drop the control inside control().
void AudioSystem::set_group_volume(const char* name, float volume) {
    check_sound_number("the group volume", volume, 0.0f, SoundLimits::kMaxVolume);
    const char* key = group_key(name);
    groups[key] = volume;
    const bool master = std::string(key) == "master";
    SDL_LockMutex(mutex);
    for (DLLNode_* n = handles.head; n; n = n->next) {
        auto* h = static_cast<SAudioHandle*>(reinterpret_cast<AudioHandle::TableLink*>(n)->handle);
        if (h->group && (master || h->group == key)) h->control(AudioHandle::kGroupGain, group_gain(h->group), 0.0f);
    }
    SDL_UnlockMutex(mutex);
}

// A linear scan under the lock; the result is null once step has dropped the handle.
AudioHandle* AudioSystem::sound_handle(long id) {
    AudioHandle* found = nullptr;
    SDL_LockMutex(mutex);
    for (DLLNode_* n = handles.head; n; n = n->next) {
        AudioHandle* h = reinterpret_cast<AudioHandle::TableLink*>(n)->handle;
        if (h->handle == id) {
            found = h;
            break;
        }
    }
    SDL_UnlockMutex(mutex);
    return found;
}

// collect runs first, so records and entries the audio thread retired since the last frame go back
// to their pools.
bool AudioSystem::step() {
    collect();
    SDL_LockMutex(mutex);
    for (DLLNode_* n = handles.head; n;) {
        // Read before remove_node unlinks n.
        DLLNode_* next = n->next;
        AudioHandle* h = reinterpret_cast<AudioHandle::TableLink*>(n)->handle;
        if (!h->isCurrent()) {
            handles.remove_node(n);
            // This drops the table's reference. If it was the last, destroy queues the detach, and
            // the handle is deleted in a later collect.
            h->release();
        }
        n = next;
    }
    SDL_UnlockMutex(mutex);
    return true;
}
