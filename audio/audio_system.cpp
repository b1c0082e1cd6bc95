// The audio system's handles, command queue and handle table: see
// audio_system.h.
#include "audio/audio_system.h"

#include "core/fail.h"
#include "core/script_error.h"
#include "core/zinder.h"

namespace {

// Never destroyed: the audio thread frees handles, and it may still run
// while the process exits (a script's os.exit) and destroys its statics.
FixedAllocator& handle_pool() {
    static FixedAllocator& pool = *new FixedAllocator(sizeof(SAudioHandle), 128, "audio_handle_allocator");
    return pool;
}

// A command for the audio thread: the queue's record, then the system and
// the argument the function takes.
struct AudioCommand {
    Command command;
    AudioCommandFn run;
    AudioSystem* system;
    void* arg;
};

void insert_sample(AudioSystem* system, void* arg) {
    system->playlist.insert(static_cast<PlayListSample*>(arg));
}
void terminate_sample(AudioSystem* system, void* arg) {
    system->playlist.terminate(static_cast<AudioHandle*>(arg)->handle);
}
void destroy_handle(AudioSystem*, void* arg) { delete static_cast<AudioHandle*>(arg); }

}  // namespace

AudioSystem* engine_audio() { return ZINDER ? static_cast<AudioSystem*>(ZINDER->audio) : nullptr; }

// ---- handles ----------------------------------------------------------------------

bool AudioHandle::isCurrent() { return true; }

// The engine keeps both numbers; a script's write would only make them lie.
void AudioHandle::set_handle(long) { script_error("AudioHandle.handle is read-only"); }
void AudioHandle::set_last_sample(long) { script_error("AudioHandle.last_sample is read-only"); }

SAudioHandle::SAudioHandle(AudioSystem* s, long id, long last) : system(s) {
    handle = id;
    last_sample = last;
}

bool SAudioHandle::isCurrent() { return system->position() < last_sample; }

void SAudioHandle::terminate() { system->send(&terminate_sample, this); }

void SAudioHandle::destroy() { system->send(&destroy_handle, this); }

void* SAudioHandle::operator new(size_t) { return handle_pool().alloc(); }
void SAudioHandle::operator delete(void* p) { handle_pool().free(p); }

Object* SAudioHandle::CreateInstance(Object*) { script_error("sound handles are made by the audio system"); }

ZCLASS(AudioHandle, Object,
       "A playing sound, as `game:play_sound` and `game:stream_sound` return it: its id and when "
       "it ends. It offers no way to stop or change the sound; a bare one from "
       "`game:create_object` stands for no sound.")
    ZGETSET(handle, get_handle, set_handle,
            "The sound's id, for `game:sound_handle`; ids count up from 0 as sounds start. "
            "Read-only.")
    ZGETSET(last_sample, get_last_sample, set_last_sample,
            "The stream position just past the sound's end: it plays while "
            "`game:current_sample()` is below this. Read-only.")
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

AudioSystem::~AudioSystem() {
    // Commands still queued (inserts, terminates, deletions) run now, so
    // that whatever they own is freed.
    run_commands();
    while (handles.head) {
        DLLNode_* n = handles.head;
        handles.remove_node(n);
        reinterpret_cast<AudioHandle::TableLink*>(n)->handle->release();
    }
    run_commands();
    SDL_DestroyMutex(mutex);
}

void AudioSystem::send(AudioCommandFn fn, void* arg) {
    auto* c = static_cast<AudioCommand*>(cmd_allocator.alloc());  // the pool locks itself
    new (&c->command) Command(nullptr, c);
    c->run = fn;
    c->system = this;
    c->arg = arg;
    queue.push(&c->command);
}

void AudioSystem::run_commands() {
    while (Command* taken = queue.try_take()) {
        auto* c = reinterpret_cast<AudioCommand*>(taken);
        AudioCommandFn fn = c->run;
        AudioSystem* system = c->system;
        void* arg = c->arg;
        cmd_allocator.free(c);
        fn(system, arg);
    }
}

void AudioSystem::render(short* out, int count) {
    run_commands();
    playlist.fill_buffer(out, count);
}

SAudioHandle* AudioSystem::enqueue(Sampler* sampler) {
    auto* entry = static_cast<PlayListSample*>(pls_allocator.alloc());
    entry->node = DLLNode_();
    entry->sampler = sampler;
    entry->id = next_sampler_handle++;
    auto* h = new SAudioHandle(this, entry->id, sampler->start + sampler->length);
    send(&insert_sample, entry);
    // Only the game thread writes the table; the lock keeps sound_handle
    // and step, which may run elsewhere, from seeing it half changed.
    SDL_LockMutex(mutex);
    handles.add_tail_node(&h->table_link.node);
    SDL_UnlockMutex(mutex);
    return h;
}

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

bool AudioSystem::step() {
    SDL_LockMutex(mutex);
    for (DLLNode_* n = handles.head; n;) {
        DLLNode_* next = n->next;
        AudioHandle* h = reinterpret_cast<AudioHandle::TableLink*>(n)->handle;
        if (!h->isCurrent()) {
            handles.remove_node(n);
            h->release();
        }
        n = next;
    }
    SDL_UnlockMutex(mutex);
    return true;
}
