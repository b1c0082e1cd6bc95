// The sound seam served by the engine's audio system: see engine_audio.h.
#include "world/engine_audio.h"

#include "audio/audio_system.h"

// Each call fetches the audio system anew. Without one, the sound calls return null and the volume
// and sample calls return fixed defaults.
Sound* EngineAudio::get_sound(const char* file, float gain) {
    AudioSystem* a = engine_audio();
    return a ? a->get_sound(file, gain) : nullptr;
}

Object* EngineAudio::play_sound(Sound* sound, int flag) {
    AudioSystem* a = engine_audio();
    // A null sound returns null without reaching the audio system.
    return a && sound ? a->play_sound(sound, flag) : nullptr;
}

Object* EngineAudio::stream_sound(const char* file, long position) {
    AudioSystem* a = engine_audio();
    return a ? a->stream_sound(file, position) : nullptr;
}

Object* EngineAudio::play_sound_with(Sound* sound, const VoiceSettings& settings, const char* group) {
    AudioSystem* a = engine_audio();
    return a && sound ? a->play_sound(sound, settings, group) : nullptr;
}

Object* EngineAudio::stream_sound_with(const char* file, long position, const VoiceSettings& settings,
                                       const char* group) {
    AudioSystem* a = engine_audio();
    return a ? a->stream_sound(file, position, settings, group) : nullptr;
}

float EngineAudio::sound_volume(const char* group) {
    AudioSystem* a = engine_audio();
    // Without an audio system every group reads 1.0.
    return a ? a->group_volume(group) : 1.0f;
}

void EngineAudio::set_sound_volume(const char* group, float volume) {
    AudioSystem* a = engine_audio();
    // Without an audio system the new volume is dropped and not kept for later.
    if (a) a->set_group_volume(group, volume);
}

Object* EngineAudio::sound_handle(long id) {
    AudioSystem* a = engine_audio();
    return a ? a->sound_handle(id) : nullptr;
}

long EngineAudio::current_sample() const {
    AudioSystem* a = engine_audio();
    // Without an audio system the sample position reads 0.
    return a ? a->current_sample() : 0;
}

bool EngineAudio::holds_sound(const void* sound) const {
    AudioSystem* a = engine_audio();
    // Without an audio system no pointer counts as a held sound.
    return a && a->holds_sound(sound);
}
