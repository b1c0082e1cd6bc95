// What the game asks of the audio system: the five sound operations that
// scripts reach through the game. The audio system plugs an implementation
// in with set_game_audio(); until one is installed the game answers as if
// no sound could be had (null sounds, nil handles, sample 0).
#pragma once

#include "script/value.h"

struct Sound;  // a loaded sound; opaque to the game
class Object;  // the handle of a playing sound

class GameAudio {
public:
    virtual Sound* get_sound(const char* file, float gain) = 0;
    virtual Object* play_sound(Sound* sound, int flag) = 0;
    virtual Object* stream_sound(const char* file, long position) = 0;
    virtual Object* sound_handle(long id) = 0;
    virtual long current_sample() const = 0;

protected:
    ~GameAudio() = default;
};

GameAudio* game_audio();
void set_game_audio(GameAudio* audio);

// Sounds cross as light userdata.
template <>
struct LuaValue<Sound*> : LuaLightUserdata<Sound> {};
