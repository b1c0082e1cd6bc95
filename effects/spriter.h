// Skeletal sprite animation: cut-out animations of atlas images carried by
// a hierarchy of bones, with keyframes posed by interpolation.
//
// An animation file holds one entity, a list of named animations, in a
// compact big-endian form (README, "Data files the engine reads"):
//
//   u16 animation count, then per animation:
//     name[32], u16 length (ms), u16 looping, u16 mainline key count,
//     per mainline key: u16 time, u16 object count, object refs,
//                       u16 bone count, bone refs
//       (a ref is u16 timeline, u16 key, s16 parent: an index into the
//        key's bones, negative for none)
//     u16 timeline count, per timeline: u16 key count, keys of 62 bytes:
//       image name[32] (empty: no image), angle, pivot x, pivot y,
//       scale x, scale y, x, y (17.15 fixed point), s16 spin
//
// Timelines are keyed in step with the mainline: key i of a timeline
// belongs to mainline key i. A reference's own key index only picks the
// image. The loader checks everything posing relies on (every index in
// range, every referenced timeline keyed at every mainline key, parent
// chains that end), so posing never reads outside an array.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/vector.h"

struct BaseSprite_;
struct SpriteAtlas_;
struct SpriteAtlasEntry_;

constexpr int SPRITER_NAME_SIZE = 32;

struct TimelineRef {
    uint16_t timeline;  // index into the animation's timelines
    uint16_t key;       // index into that timeline's keys: picks the image
    int16_t parent;     // index into the mainline key's bones; negative: none
};

struct MainlineKey {
    uint16_t time;  // milliseconds
    uint16_t object_count;
    TimelineRef* objects;
    uint16_t bone_count;
    TimelineRef* bones;
};

struct TimelineKey {
    SpriteAtlasEntry_* entry;  // the image, or null
    float angle;               // radians, counter-clockwise
    float pivot_x;             // fractions of the image's width and height
    float pivot_y;
    float scale_x;
    float scale_y;
    float x;  // pixels, relative to the parent
    float y;
    int16_t spin;  // 0: hold the angle; 1: turn forward; -1: turn back
};

struct Timeline {
    uint16_t key_count;
    TimelineKey* keys;
};

class Animation {
public:
    char name[SPRITER_NAME_SIZE];
    uint16_t length;   // milliseconds
    uint16_t looping;  // non-zero: looping
    uint16_t mainline_key_count;
    MainlineKey* mainline_keys;  // ascending time
    uint16_t timeline_count;
    Timeline* timelines;
};

class Entity {
public:
    uint16_t animation_count;
    Animation* animations;
};

// Reads an animation file and resolves its image names in `atlas`. Null
// when the file cannot be opened, ends early or is damaged; `error` then
// says which file and what is wrong.
Entity* spriter_try_load(const char* path, SpriteAtlas_* atlas, char* error, size_t error_size);
// The same, but a failure stops the program with its message.
Entity* spriter_load(const char* path, SpriteAtlas_* atlas);
// The first animation whose name equals `name` in its first 31 characters,
// or null.
Animation* spriter_try_find(Entity* entity, const char* name);
// The same; a missing name is a script error ("couldn't find animation %s
// in Entity").
Animation* spriter_find(Entity* entity, const char* name);
// True when `p` is one of the entity's animations.
bool spriter_holds(const Entity* entity, const void* p);
void spriter_free(Entity* entity);

// Poses `anim` at `time` milliseconds (wrapped for a looping animation,
// held at its end otherwise) and pushes one sprite per object with an image
// at the front of `list`, placed at `pos` and scaled by (scale_x,
// scale_y); the first object ends up first. Returns the new head. An
// animation without mainline keys adds nothing. Sprites and scratch come
// from the renderer's frame arena.
BaseSprite_* spriter_append(BaseSprite_* list, const Animation* anim, const Vector_* pos, float scale_x,
                            float scale_y, uint16_t time);

// Interpolation. clerp turns from a to b the way `spin` says (0 holds a).
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
float clerp(float a, float b, int spin, float t);
inline float lerp_internal(float a, float b, float t) { return t * b + a; }

// Installs the game's entity loader (the GameLoaders seam of
// world/game_loaders.h) so that game:animation loads, caches and frees
// animation files. Call once at start-up.
void spriter_install_loader();
