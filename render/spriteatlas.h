// Sprite atlases: one texture and a table of named rectangles on it. Games
// name pictures as (atlas, entry name); sprites filled from one atlas share
// its texture and so can share one draw call.
//
// On disk an atlas is an image ("<name>.<ext>") and an optional table
// ("<name>.dat"), big-endian:
//   u16 N, then N records of 44 bytes:
//   u16 w, u16 h, s16 u0, s16 v0, s16 u1, s16 v1 (1.15 fixed point), char name[32]
// Texture coordinates are fractions of the texture, whose first pixel row is
// at t = 0; so a picture the right way up has v0 (bottom) > v1 (top).
// Without a table the whole image is one entry named after the file.
// tools/atlas_packer writes both files from a folder of PNG images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/value.h"
#include "script/script_type.h"

struct ImageResource_;
struct BaseSprite_;
struct SpriteAtlas_;

// Entry names: 32 bytes, zero-padded; look-ups compare the first 31.
constexpr int SPRITEATLAS_NAME_SIZE = 32;
constexpr int SPRITEATLAS_NAME_COMPARED = 31;

struct SpriteAtlasEntry_ {
    SpriteAtlas_* atlas;  // the atlas that holds this entry
    uint16_t w;           // size in pixels
    uint16_t h;
    float u0;  // s at the left edge
    float v0;  // t at the bottom edge
    float u1;  // s at the right edge
    float v1;  // t at the top edge
    char name[SPRITEATLAS_NAME_SIZE];
};

// One heap block: this header, then `count` entries in file order.
struct SpriteAtlas_ {
    ImageResource_* image;       // the decoded image and its texture
    int count;                   // number of entries
    SpriteAtlasEntry_* entries;  // right after the header, in the same block
};

// Loads "<name>.<image_extension>" and, when it opens, the table
// "<name>.dat" (either path is cut at 127 characters). The image's upload is
// queued on the renderer. Null when the image cannot be loaded ("failed to
// load <path>: <reason>") or the table ends before its last entry ("atlas
// table <path> ends ..."), with that message written into `error`.
SpriteAtlas_* spriteatlas_try_load(const char* name, const char* image_extension, char* error,
                                   size_t error_size);
// A one-entry atlas of the picture file at `path` (any format the image
// decoder reads), the entry covering it all and named after the file
// without its folder and extension. Null, with "failed to load <path>:
// <reason>" in `error`, when the file cannot be loaded.
SpriteAtlas_* spriteatlas_try_load_image(const char* path, char* error, size_t error_size);
// The picture files at `paths` packed now into one RGBA atlas, one entry a
// file in the order given, each named as above; packed as the atlas_packer
// tool packs (render/atlas_pack.h), 1 pixel apart. Null, with the message
// of the first file that cannot be loaded (or of a name too long, or of
// pictures too large together), when it cannot be made.
SpriteAtlas_* spriteatlas_try_pack_files(const char* const* paths, int count, char* error, size_t error_size);
// The same, but a failure stops the program with its message.
SpriteAtlas_* spriteatlas_load(const char* name, const char* image_extension);
// The first entry whose name equals `wanted` in its first 31 characters;
// null when there is none (names that come from scripts or files).
SpriteAtlasEntry_* spriteatlas_lookup(SpriteAtlas_* atlas, const char* wanted);
// The same, but fatal ("couldn't find %s in atlas") when there is none.
SpriteAtlasEntry_* spriteatlas_find(SpriteAtlas_* atlas, const char* wanted);
// The entry's position in its atlas, from 0.
int spriteatlas_index(const SpriteAtlasEntry_* entry);
// Releases the image (its texture's release is queued on the renderer) and
// the atlas block with its entries.
void spriteatlas_free(SpriteAtlas_* atlas);
// The live-atlas list that script entry tables are checked against.
// spriteatlas_load and spriteatlas_free keep it; an atlas built by other
// means (a test, a tool) tracks itself.
void spriteatlas_track(const SpriteAtlas_* atlas);
void spriteatlas_untrack(const SpriteAtlas_* atlas);
bool spriteatlas_holds_entry(const void* entry);
// Sets the sprite's texture, texture window and size from the entry; the
// rest of the sprite is the caller's.
void sprite_fillfromentry(BaseSprite_* sprite, const SpriteAtlasEntry_* entry);

// Script forms. An atlas is a light userdata. An entry is a table built anew
// on every push: "entry" (light userdata of the entry), "w", "h" (pixels)
// and "u0", "u1", "v0", "v1" (the coordinates truncated to integers);
// reading one takes the "entry" field back.
bool spriteatlas_is_live(const void* atlas);
struct SpriteAtlasKind {
    static constexpr const char* name = "sprite atlas";
};
template <>
struct zs::ScriptType<SpriteAtlas_*> {
    static const char* name() { return "atlas"; }
};
template <>
struct LuaValue<SpriteAtlas_*> : LuaLightUserdata<SpriteAtlas_, spriteatlas_is_live, SpriteAtlasKind> {};

template <>
struct zs::ScriptType<SpriteAtlasEntry_*> {
    static const char* name() { return "atlas_entry"; }
};
template <>
struct LuaValue<SpriteAtlasEntry_*> {
    static void check(lua_State* L, SpriteAtlasEntry_** out, int index);
    static void push(lua_State* L, const SpriteAtlasEntry_* entry);
};
