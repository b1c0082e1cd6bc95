// The game's sound seam (game_audio.h) served by the engine's audio system
// (audio/audio_system.h, ZINDER->audio). The executable installs one; while
// the engine has no audio system it answers like the seam's defaults. The
// seam stays so that the game runs, and is tested, without an audio device
// or with a stand-in audio system.
#pragma once

#include "world/game_audio.h"

class EngineAudio : public GameAudio {
public:
    Sound* get_sound(const char* file, float gain) override;
    Object* play_sound(Sound* sound, int flag) override;
    Object* stream_sound(const char* file, long position) override;
    Object* play_sound_with(Sound* sound, const VoiceSettings& settings, const char* group) override;
    Object* stream_sound_with(const char* file, long position, const VoiceSettings& settings,
                              const char* group) override;
    float sound_volume(const char* group) override;
    void set_sound_volume(const char* group, float volume) override;
    Object* sound_handle(long id) override;
    long current_sample() const override;
    // Sounds the audio system loaded and keeps (overrides the seam's check).
    bool holds_sound(const void* sound) const override;
};
