// Sprite atlases: loading the image and its table, entry look-up, filling
// sprites, and the script forms of atlases and entries.
#include "render/spriteatlas.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/fail.h"
#include "core/filenumbers.h"
#include "core/zinder.h"
#include "render/atlas_pack.h"
#include "render/image.h"
#include "render/image_decode.h"
#include "render/sprite.h"

namespace {

const int kPathSize = 128;

// The header and `count` entries in one block, the entries right after the
// header (whose size keeps them aligned: both hold pointers).
SpriteAtlas_* atlas_alloc(int count) {
    static_assert(sizeof(SpriteAtlas_) % alignof(SpriteAtlasEntry_) == 0,
                  "entries must start aligned after the header");
    size_t size = sizeof(SpriteAtlas_) + sizeof(SpriteAtlasEntry_) * size_t(count);
    void* block = malloc(size);
    if (!block) fail_exit("out of memory for an atlas of %d entries", count);
    SpriteAtlas_* atlas = new (block) SpriteAtlas_();
    atlas->count = count;
    atlas->entries = reinterpret_cast<SpriteAtlasEntry_*>(atlas + 1);
    for (int i = 0; i < count; ++i) new (&atlas->entries[i]) SpriteAtlasEntry_();
    return atlas;
}

// One 44-byte record; false when the file ends inside it.
bool read_entry(FILE* file, SpriteAtlasEntry_* e) {
    bool ok = read_ushort(file, &e->w);
    ok = ok && read_ushort(file, &e->h);
    ok = ok && read_norm_fixed(file, &e->u0);
    ok = ok && read_norm_fixed(file, &e->v0);
    ok = ok && read_norm_fixed(file, &e->u1);
    ok = ok && read_norm_fixed(file, &e->v1);
    ok = ok && read_fstring(file, e->name);
    return ok;
}

// The part of a path after its last '/'.
const char* base_name(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

}  // namespace

SpriteAtlas_* spriteatlas_try_load(const char* name, const char* image_extension, char* error,
                                   size_t error_size) {
    char table_path[kPathSize];
    char image_path[kPathSize];
    snprintf(table_path, sizeof(table_path), "%s.dat", name);
    snprintf(image_path, sizeof(image_path), "%s.%s", name, image_extension);

    SpriteAtlas_* atlas;
    FILE* table = fopen(table_path, "rb");
    if (table) {
        // The whole table is read before the image, so a damaged one costs
        // no texture.
        uint16_t count = 0;
        if (!read_ushort(table, &count)) {
            fclose(table);
            snprintf(error, error_size, "atlas table %s ends before its entry count", table_path);
            return nullptr;
        }
        atlas = atlas_alloc(count);
        for (int i = 0; i < atlas->count; ++i) {
            SpriteAtlasEntry_* e = &atlas->entries[i];
            e->atlas = atlas;
            // A table shorter than its count would leave entries undefined.
            if (!read_entry(table, e)) {
                fclose(table);
                snprintf(error, error_size, "atlas table %s ends after %d of its %d entries", table_path, i,
                         atlas->count);
                free(atlas);
                return nullptr;
            }
        }
        fclose(table);
        atlas->image = image_try_load(image_path, error, error_size);
        if (!atlas->image) {
            free(atlas);
            return nullptr;
        }
    } else {
        // No table: the whole image is one entry, named after the file.
        ImageResource_* image = image_try_load(image_path, error, error_size);
        if (!image) return nullptr;
        atlas = atlas_alloc(1);
        atlas->image = image;
        SpriteAtlasEntry_* e = &atlas->entries[0];
        e->atlas = atlas;
        e->w = uint16_t(atlas->image->width);
        e->h = uint16_t(atlas->image->height);
        e->u0 = 0.0f;
        e->v0 = 1.0f;
        e->u1 = 1.0f;
        e->v1 = 0.0f;
        // At most 32 characters, zero-padded (the entry starts zeroed).
        const char* file = base_name(name);
        memcpy(e->name, file, std::min(strlen(file), sizeof(e->name)));
    }
    spriteatlas_track(atlas);
    return atlas;
}

namespace {

// An entry's name from a file path: after the last '/', before the last '.'.
bool entry_name_of(const char* path, char* name, char* error, size_t error_size) {
    const char* file = base_name(path);
    const char* dot = strrchr(file, '.');
    const size_t length = dot && dot != file ? size_t(dot - file) : strlen(file);
    if (length > size_t(SPRITEATLAS_NAME_COMPARED)) {
        snprintf(error, error_size, "failed to load %s: a picture's name is at most %d characters",
                 path, SPRITEATLAS_NAME_COMPARED);
        return false;
    }
    memcpy(name, file, length);
    return true;
}

}  // namespace

SpriteAtlas_* spriteatlas_try_load_image(const char* path, char* error, size_t error_size) {
    char name[SPRITEATLAS_NAME_SIZE] = {};
    if (!entry_name_of(path, name, error, error_size)) return nullptr;
    ImageResource_* image = image_try_load(path, error, error_size);
    if (!image) return nullptr;
    SpriteAtlas_* atlas = atlas_alloc(1);
    atlas->image = image;
    SpriteAtlasEntry_* e = &atlas->entries[0];
    e->atlas = atlas;
    e->w = uint16_t(image->width);
    e->h = uint16_t(image->height);
    e->u0 = 0.0f;
    e->v0 = 1.0f;
    e->u1 = 1.0f;
    e->v1 = 0.0f;
    memcpy(e->name, name, sizeof e->name);
    spriteatlas_track(atlas);
    return atlas;
}

SpriteAtlas_* spriteatlas_try_pack_files(const char* const* paths, int count, char* error, size_t error_size) {
    // Every file is decoded before anything is made, so a bad one costs no texture.
    const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    std::vector<DecodedImage> pictures(n);
    std::vector<AtlasPlace> places(n);
    std::vector<SpriteAtlasEntry_> entries(n);
    auto release = [&](int decoded) {
        for (int i = 0; i < decoded; ++i) image_pixels_free(pictures[size_t(i)].pixels);
    };
    for (int i = 0; i < count; ++i) {
        if (!entry_name_of(paths[i], entries[size_t(i)].name, error, error_size) ||
            !image_decode_file(paths[i], &pictures[size_t(i)], error, error_size)) {
            release(i);
            return nullptr;
        }
        places[size_t(i)].w = pictures[size_t(i)].width;
        places[size_t(i)].h = pictures[size_t(i)].height;
    }
    int side_w = 0, side_h = 0;
    const int padding = 1;
    if (!atlas_pack(places, padding, &side_w, &side_h) || side_w > image_max_size() || side_h > image_max_size()) {
        snprintf(error, error_size, "failed to pack %s and the rest: the pictures do not fit in one texture",
                 count > 0 ? paths[0] : "nothing");
        release(count);
        return nullptr;
    }
    unsigned char* pixels = image_pixels_alloc(size_t(side_w) * size_t(side_h) * 4);
    if (!pixels) fail_exit("out of memory for a %d x %d atlas", side_w, side_h);
    for (int i = 0; i < count; ++i) {
        const DecodedImage& p = pictures[size_t(i)];
        const AtlasPlace& at = places[size_t(i)];
        // Any channel count becomes RGBA: grey spreads to RGB, alpha is 1
        // unless the picture has one.
        for (int row = 0; row < p.height; ++row)
            for (int col = 0; col < p.width; ++col) {
                const unsigned char* in = p.pixels + (size_t(row) * size_t(p.width) + size_t(col)) * size_t(p.channels);
                unsigned char* out = pixels + ((size_t(at.y + row) * size_t(side_w)) + size_t(at.x + col)) * 4;
                const bool grey = p.channels < 3;
                out[0] = in[0];
                out[1] = grey ? in[0] : in[1];
                out[2] = grey ? in[0] : in[2];
                out[3] = p.channels == 2 ? in[1] : p.channels == 4 ? in[3] : 255;
            }
    }
    release(count);
    SpriteAtlas_* atlas = atlas_alloc(count);
    atlas->image = image_from_pixels(side_w, side_h, 4, pixels);
    for (int i = 0; i < count; ++i) {
        SpriteAtlasEntry_* e = &atlas->entries[i];
        const AtlasPlace& at = places[size_t(i)];
        *e = entries[size_t(i)];
        e->atlas = atlas;
        e->w = uint16_t(at.w);
        e->h = uint16_t(at.h);
        // Rows top first, the first at t = 0: the bottom edge has the larger t.
        e->u0 = float(at.x) / float(side_w);
        e->u1 = float(at.x + at.w) / float(side_w);
        e->v0 = float(at.y + at.h) / float(side_h);
        e->v1 = float(at.y) / float(side_h);
    }
    spriteatlas_track(atlas);
    return atlas;
}

SpriteAtlas_* spriteatlas_load(const char* name, const char* image_extension) {
    char error[512];
    SpriteAtlas_* atlas = spriteatlas_try_load(name, image_extension, error, sizeof(error));
    if (!atlas) fail_exit("%s", error);
    return atlas;
}

SpriteAtlasEntry_* spriteatlas_lookup(SpriteAtlas_* atlas, const char* wanted) {
    for (int i = 0; i < atlas->count; ++i) {
        SpriteAtlasEntry_* e = &atlas->entries[i];
        if (strncmp(e->name, wanted, SPRITEATLAS_NAME_COMPARED) == 0) return e;
    }
    return nullptr;
}

SpriteAtlasEntry_* spriteatlas_find(SpriteAtlas_* atlas, const char* wanted) {
    SpriteAtlasEntry_* e = spriteatlas_lookup(atlas, wanted);
    if (!e) fail_exit("couldn't find %s in atlas", wanted);
    return e;
}

// Atlases that are alive. Scripts hand entries back as light userdata, which
// could be anything; an entry is only trusted when it lies inside one of these.
static std::vector<const SpriteAtlas_*> g_live_atlases;

void spriteatlas_track(const SpriteAtlas_* atlas) { g_live_atlases.push_back(atlas); }

void spriteatlas_untrack(const SpriteAtlas_* atlas) {
    g_live_atlases.erase(std::remove(g_live_atlases.begin(), g_live_atlases.end(), atlas),
                         g_live_atlases.end());
}

bool spriteatlas_is_live(const void* atlas) {
    return std::find(g_live_atlases.begin(), g_live_atlases.end(), atlas) != g_live_atlases.end();
}

bool spriteatlas_holds_entry(const void* entry) {
    const uintptr_t p = reinterpret_cast<uintptr_t>(entry);
    for (const SpriteAtlas_* a : g_live_atlases) {
        const uintptr_t first = reinterpret_cast<uintptr_t>(a->entries);
        const uintptr_t offset = p - first;  // wraps for p < first
        if (p >= first && offset < uintptr_t(a->count) * sizeof(SpriteAtlasEntry_) &&
            offset % sizeof(SpriteAtlasEntry_) == 0)
            return true;
    }
    return false;
}

int spriteatlas_index(const SpriteAtlasEntry_* entry) { return int(entry - entry->atlas->entries); }

void spriteatlas_free(SpriteAtlas_* atlas) {
    spriteatlas_untrack(atlas);
    image_free(atlas->image);
    // Entries and header are trivially destructible: the block just goes.
    free(atlas);
}

void sprite_fillfromentry(BaseSprite_* sprite, const SpriteAtlasEntry_* entry) {
    sprite->texture = entry->atlas->image->texture;
    sprite->u0 = entry->u0;
    sprite->u1 = entry->u1;
    sprite->v0 = entry->v0;
    sprite->v1 = entry->v1;
    sprite->w = int16_t(entry->w);
    sprite->h = int16_t(entry->h);
}

// ---- script forms ------------------------------------------------------------

void LuaValue<SpriteAtlasEntry_*>::check(lua_State* L, SpriteAtlasEntry_** out, int index) {
    index = lua_absindex(L, index);
    if (!lua_istable(L, index)) zs::type_error(L, index, "atlas entry");
    // Raw: a metamethod of the script's table must not run inside engine code.
    lua_pushliteral(L, "entry");
    lua_rawget(L, index);
    if (!lua_islightuserdata(L, -1))
        zs::arg_error(L, index,
                      "atlas entry expected, got a table that does not have lightuserdata at `entry'");
    void* entry = lua_touserdata(L, -1);
    if (!spriteatlas_holds_entry(entry))
        zs::arg_error(L, index, "the table does not hold an entry of a loaded atlas");
    *out = static_cast<SpriteAtlasEntry_*>(entry);
    lua_pop(L, 1);
}

void LuaValue<SpriteAtlasEntry_*>::push(lua_State* L, const SpriteAtlasEntry_* e) {
    if (!e) {
        lua_pushnil(L);
        return;
    }
    lua_createtable(L, 0, 7);
    lua_pushlightuserdata(L, const_cast<SpriteAtlasEntry_*>(e));
    lua_setfield(L, -2, "entry");
    lua_pushinteger(L, e->w);
    lua_setfield(L, -2, "w");
    lua_pushinteger(L, e->h);
    lua_setfield(L, -2, "h");
    // Coordinates go out as integers, truncated toward zero.
    const struct {
        const char* key;
        float value;
    } coords[4] = {{"u0", e->u0}, {"u1", e->u1}, {"v0", e->v0}, {"v1", e->v1}};
    for (const auto& c : coords) {
        lua_pushinteger(L, lua_Integer(c.value));
        lua_setfield(L, -2, c.key);
    }
}
