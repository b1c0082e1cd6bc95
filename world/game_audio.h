// What the game asks of the audio system: the sound operations that
// scripts reach through the game. A seam (core/seam.h): the audio system
// derives from GameAudio and the start-up installs it; the base versions,
// in use until then, answer as if no sound could be had (null sounds, nil
// handles, sample 0).
#pragma once

#include "audio/voice.h"
#include "script/value.h"
#include "script/script_type.h"

struct Sound;  // a loaded sound; opaque to the game
class Object;  // the handle of a playing sound

class GameAudio {
public:
    virtual ~GameAudio() = default;
    virtual Sound* get_sound(const char* /*file*/, float /*gain*/) { return nullptr; }
    virtual Object* play_sound(Sound* /*sound*/, int /*flag*/) { return nullptr; }
    virtual Object* stream_sound(const char* /*file*/, long /*position*/) { return nullptr; }
    // The same with a script's choices (checked already) and group (null:
    // the kind's own, "effects" or "music").
    virtual Object* play_sound_with(Sound* /*sound*/, const VoiceSettings& /*settings*/, const char* /*group*/) {
        return nullptr;
    }
    virtual Object* stream_sound_with(const char* /*file*/, long /*position*/, const VoiceSettings& /*settings*/,
                                      const char* /*group*/) {
        return nullptr;
    }
    // Sound groups' volumes ("master", "music", "effects" or any other name).
    virtual float sound_volume(const char* /*group*/) { return 1.0f; }
    virtual void set_sound_volume(const char* /*group*/, float /*volume*/) {}
    virtual Object* sound_handle(long /*id*/) { return nullptr; }
    virtual long current_sample() const { return 0; }
    // True when `sound` is a sound this audio system loaded and keeps.
    virtual bool holds_sound(const void* /*sound*/) const { return false; }
};

// Sounds cross as light userdata; one coming back is checked with the
// installed audio system.
bool sound_is_live(const void* sound);
struct SoundKind {
    static constexpr const char* name = "sound";
};
template <>
struct zs::ScriptType<Sound*> {
    static const char* name() { return "sound"; }
};
template <>
struct LuaValue<Sound*> : LuaLightUserdata<Sound, sound_is_live, SoundKind> {};
