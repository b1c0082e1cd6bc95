// Skeletal animation: the checked loader, look-up, posing, and the game's
// entity loader.
#include "effects/spriter.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <vector>

#include "core/fail.h"
#include "core/filenumbers.h"
#include "core/renderer.h"
#include "core/script_error.h"
#include "core/seam.h"
#include "core/zinder.h"
#include "render/sprite.h"
#include "render/spriteatlas.h"
#include "world/game_loaders.h"

namespace {

// Used by clerp to carry a target angle a full turn forward or back, so the blend turns the way
// the key's spin asks.
constexpr float kTwoPi = 6.28318530717958647692f;

// Smallest number of bytes each record takes in the file: a count that
// could not fit in what is left of the file is refused before anything is
// allocated for it.
constexpr long kAnimationBytes = 32 + 2 + 2 + 2 + 2;
constexpr long kMainlineKeyBytes = 2 + 2 + 2;
constexpr long kRefBytes = 6;
constexpr long kTimelineBytes = 2;
// A 32-byte image name, seven fixed-point values of 4 bytes each and a 2-byte spin: 32 + 28 + 2,
// as the header's layout gives.
constexpr long kKeyBytes = 62;

// The file being read, with the first failure's message.
struct Reader {
    FILE* file;
    const char* path;
    // Total file length in bytes, measured once at open; fits compares it with ftell to learn what
    // is left.
    long size;
    char* error;
    size_t error_size;
    // Once set, every read and check below returns false without touching the file, so a caller
    // may issue several reads and test failed once afterwards.
    bool failed = false;

    // The detail is formatted into a 256-byte local buffer, so longer details are cut. A second
    // failure is ignored, so the message names the first thing wrong.
    void fail(const char* format, ...) ZINDER_PRINTF(2, 3) {
        if (failed) return;
        failed = true;
        char what[256];
        va_list args;
        va_start(args, format);
        vsnprintf(what, sizeof what, format, args);
        va_end(args);
        snprintf(error, error_size, "animation file %s: %s", path, what);
    }
    // A count of records of at least `bytes` each must fit in the rest of
    // the file.
    bool fits(long count, long bytes, const char* what) {
        if (failed) return false;
        // The bytes not yet read, counted from the current position, so the check covers only what
        // follows the count just read.
        long left = size - ftell(file);
        // With the u16 counts passed here the product stays small. For example, 3 keys of 62 bytes
        // need 186 bytes; with 100 bytes left the count is refused.
        if (count * bytes > left) {
            fail("%s (%ld) overruns the file", what, count);
            return false;
        }
        return true;
    }
    bool u16(uint16_t* out, const char* what) {
        if (failed) return false;
        if (!read_ushort(file, out)) fail("ends early, in %s", what);
        return !failed;
    }
    bool s16(int16_t* out, const char* what) {
        if (failed) return false;
        if (!read_short(file, out)) fail("ends early, in %s", what);
        return !failed;
    }
    bool fixed(float* out, const char* what) {
        if (failed) return false;
        if (!read_fixed(file, out)) fail("ends early, in %s", what);
        return !failed;
    }
    bool name(char out[32], const char* what) {
        if (failed) return false;
        if (!read_fstring(file, out)) fail("ends early, in %s", what);
        // Forces termination whatever read_fstring stored, so a name filling all 32 bytes is cut
        // to 31 characters, the length spriter_try_find compares.
        out[31] = '\0';
        return !failed;
    }
};

// Zeroed storage, so records left unread after a failure hold zero counts and null pointers that
// spriter_free can walk. A count of 0 still asks calloc for one element.
template <class T>
T* alloc_array(long count) {
    return static_cast<T*>(calloc(count > 0 ? size_t(count) : 1, sizeof(T)));
}

bool read_refs(Reader& r, uint16_t* count, TimelineRef** refs, const char* what) {
    uint16_t n = 0;
    // The count is checked against the rest of the file before the array is allocated, so a
    // damaged count cannot ask for more memory than the file could fill.
    if (!r.u16(&n, what) || !r.fits(n, kRefBytes, what)) return false;
    *refs = alloc_array<TimelineRef>(n);
    *count = n;
    // The array is already stored and counted, so on an early end its unread entries stay zero and
    // the caller's free releases it.
    for (int i = 0; i < n; ++i) {
        TimelineRef* ref = &(*refs)[i];
        if (!r.u16(&ref->timeline, what) || !r.u16(&ref->key, what) || !r.s16(&ref->parent, what))
            return false;
    }
    return true;
}

bool read_key(Reader& r, SpriteAtlas_* atlas, TimelineKey* k) {
    char image[SPRITER_NAME_SIZE];
    const char* what = "a timeline key";
    if (!r.name(image, what)) return false;
    // These reads are not tested one by one: after a failure the rest do nothing, and the test of
    // r.failed below catches any of them.
    r.fixed(&k->angle, what);
    r.fixed(&k->pivot_x, what);
    r.fixed(&k->pivot_y, what);
    r.fixed(&k->scale_x, what);
    r.fixed(&k->scale_y, what);
    r.fixed(&k->x, what);
    r.fixed(&k->y, what);
    r.s16(&k->spin, what);
    if (r.failed) return false;
    k->entry = nullptr;
    // An empty name means no image and entry stays null; posing then skips the object. A name with
    // no atlas to look in is refused like a name the atlas lacks.
    if (image[0]) {
        if (atlas) k->entry = spriteatlas_lookup(atlas, image);
        if (!k->entry) {
            r.fail("couldn't find %s in atlas", image);
            return false;
        }
    }
    return true;
}

// Every index posing follows must be in range, and every parent chain must
// end within the key's bones (a chain that comes back on itself would never
// end).
bool check_refs(Reader& r, const Animation* a, int key_index, const MainlineKey* mk, const TimelineRef* refs,
                int count, const char* kind) {
    for (int i = 0; i < count; ++i) {
        const TimelineRef& ref = refs[i];
        if (ref.timeline >= a->timeline_count) {
            r.fail("animation %s, mainline key %d: %s %d names timeline %d of %d", a->name, key_index, kind,
                   i, ref.timeline, a->timeline_count);
            return false;
        }
        const Timeline& tl = a->timelines[ref.timeline];
        if (ref.key >= tl.key_count) {
            r.fail("animation %s, mainline key %d: %s %d names key %d of timeline %d, which has %d", a->name,
                   key_index, kind, i, ref.key, ref.timeline, tl.key_count);
            return false;
        }
        // Posing reads each referenced timeline at the current and next mainline index, not at
        // ref.key, so the timeline needs a key for every mainline key.
        if (tl.key_count < a->mainline_key_count) {
            r.fail("animation %s: timeline %d has %d keys for %d mainline keys", a->name, ref.timeline,
                   tl.key_count, a->mainline_key_count);
            return false;
        }
        int parent = ref.parent;
        // A chain without a loop visits each bone at most once, so more steps than the key has
        // bones proves a loop. For example, with bone_count 2, bones 0 and 1 naming each other
        // walk 0, 1, 0, 1 and fail at that fourth step.
        for (int steps = 0; parent >= 0; ++steps) {
            if (parent >= mk->bone_count) {
                r.fail("animation %s, mainline key %d: %s %d has parent bone %d of %d", a->name, key_index,
                       kind, i, parent, mk->bone_count);
                return false;
            }
            if (steps > mk->bone_count) {
                r.fail("animation %s, mainline key %d: the parents of %s %d loop", a->name, key_index, kind,
                       i);
                return false;
            }
            parent = mk->bones[parent].parent;
        }
    }
    return true;
}

// The references are checked only after every timeline is read, because they point into timelines
// stored after the mainline.
bool read_animation(Reader& r, SpriteAtlas_* atlas, Animation* a) {
    if (!r.name(a->name, "an animation name")) return false;
    r.u16(&a->length, "an animation header");
    r.u16(&a->looping, "an animation header");
    uint16_t n = 0;
    if (!r.u16(&n, "an animation header") || !r.fits(n, kMainlineKeyBytes, "the mainline key count"))
        return false;
    // Allocated and counted before the keys are read, so a failure midway leaves a structure
    // spriter_free can release.
    a->mainline_keys = alloc_array<MainlineKey>(n);
    a->mainline_key_count = n;
    for (int i = 0; i < n; ++i) {
        MainlineKey* mk = &a->mainline_keys[i];
        if (!r.u16(&mk->time, "a mainline key")) return false;
        if (!read_refs(r, &mk->object_count, &mk->objects, "the object references")) return false;
        if (!read_refs(r, &mk->bone_count, &mk->bones, "the bone references")) return false;
    }
    uint16_t timelines = 0;
    if (!r.u16(&timelines, "the timeline count") || !r.fits(timelines, kTimelineBytes, "the timeline count"))
        return false;
    a->timelines = alloc_array<Timeline>(timelines);
    a->timeline_count = timelines;
    for (int i = 0; i < timelines; ++i) {
        Timeline* tl = &a->timelines[i];
        uint16_t keys = 0;
        if (!r.u16(&keys, "a timeline's key count") || !r.fits(keys, kKeyBytes, "a timeline's key count"))
            return false;
        tl->keys = alloc_array<TimelineKey>(keys);
        tl->key_count = keys;
        for (int k = 0; k < keys; ++k)
            if (!read_key(r, atlas, &tl->keys[k])) return false;
    }
    for (int i = 0; i < a->mainline_key_count; ++i) {
        const MainlineKey* mk = &a->mainline_keys[i];
        // Equal times are accepted; only a key earlier than the one before it is refused, because
        // posing searches the keys in order of time.
        if (i > 0 && mk->time < a->mainline_keys[i - 1].time) {
            r.fail("animation %s: mainline key %d comes before the key ahead of it", a->name, i);
            return false;
        }
        // Bones pass the same checks as objects, so each bone's own parent chain must end too.
        if (!check_refs(r, a, i, mk, mk->objects, mk->object_count, "object") ||
            !check_refs(r, a, i, mk, mk->bones, mk->bone_count, "bone"))
            return false;
    }
    return true;
}

}  // namespace

Entity* spriter_try_load(const char* path, SpriteAtlas_* atlas, char* error, size_t error_size) {
    FILE* file = fopen(path, "rb");
    if (!file) {
        snprintf(error, error_size, "failed to load %s", path);
        return nullptr;
    }
    Reader r{file, path, 0, error, error_size};
    // If seeking to the end fails, the size stays 0, so fits refuses the first count above zero.
    if (fseek(file, 0, SEEK_END) == 0) r.size = ftell(file);
    // ftell gives -1 on failure; that, or failing to go back to the start, fails the load before
    // any read.
    if (r.size < 0 || fseek(file, 0, SEEK_SET) != 0) r.fail("cannot be read");

    // The entity exists before anything is read, so one spriter_free call releases whatever was
    // built when reading stops.
    Entity* e = alloc_array<Entity>(1);
    uint16_t n = 0;
    if (r.u16(&n, "the animation count") && r.fits(n, kAnimationBytes, "the animation count")) {
        e->animations = alloc_array<Animation>(n);
        e->animation_count = n;
        // break leaves the remaining animations zeroed; r.failed below decides the result.
        for (int i = 0; i < n; ++i)
            if (!read_animation(r, atlas, &e->animations[i])) break;
    }
    fclose(file);
    if (r.failed) {
        spriter_free(e);
        return nullptr;
    }
    return e;
}

// For callers that treat a bad file as fatal: the message goes to fail_exit instead of a null
// reaching the caller.
Entity* spriter_load(const char* path, SpriteAtlas_* atlas) {
    char error[512];
    Entity* e = spriter_try_load(path, atlas, error, sizeof error);
    if (!e) fail_exit("%s", error);
    return e;
}

// Linear search in file order, comparing at most 31 characters; of two names that agree that far,
// the first is returned.
Animation* spriter_try_find(Entity* entity, const char* name) {
    for (int i = 0; i < entity->animation_count; ++i)
        if (strncmp(entity->animations[i].name, name, SPRITER_NAME_SIZE - 1) == 0)
            return &entity->animations[i];
    return nullptr;
}

Animation* spriter_find(Entity* entity, const char* name) {
    Animation* a = spriter_try_find(entity, name);
    if (!a) script_error("couldn't find animation %s in Entity", name);
    return a;
}

// Only compares addresses against each animation slot and never reads through p, so a pointer of
// unknown origin can be tested.
bool spriter_holds(const Entity* entity, const void* p) {
    for (int i = 0; i < entity->animation_count; ++i)
        if (p == &entity->animations[i]) return true;
    return false;
}

// Null is accepted. The walk follows the counts set during loading; unread entries of a partial
// load are zero, so their frees get null.
void spriter_free(Entity* entity) {
    if (!entity) return;
    for (int i = 0; i < entity->animation_count; ++i) {
        Animation* a = &entity->animations[i];
        for (int k = 0; k < a->mainline_key_count; ++k) {
            free(a->mainline_keys[k].objects);
            free(a->mainline_keys[k].bones);
        }
        free(a->mainline_keys);
        for (int t = 0; t < a->timeline_count; ++t) free(a->timelines[t].keys);
        free(a->timelines);
    }
    free(entity->animations);
    free(entity);
}

// ---- posing ------------------------------------------------------------------------

float clerp(float a, float b, int spin, float t) {
    if (spin == 0) return a;
    // Spin 1 turns forward. For a = 6.0, b = 0.5 and t = 0.5, b becomes about 6.78 and the result
    // about 6.39; angles are not wrapped back into one turn.
    if (spin == 1) {
        if (b - a < 0) b += kTwoPi;
    } else if (b - a > 0) {
        b -= kTwoPi;
    }
    return a + t * (b - a);
}

BaseSprite_* spriter_append(BaseSprite_* list, const Animation* anim, const Vector_* pos, float scale_x,
                            float scale_y, uint16_t time) {
    const int n = anim->mainline_key_count;
    if (n == 0) return list;
    const MainlineKey* keys = anim->mainline_keys;

    // The clock: wrapped when looping (an animation of length 0 stays at
    // 0), held at the end otherwise.
    unsigned c;
    if (anim->looping)
        c = anim->length ? time % anim->length : 0;
    else
        c = time < anim->length ? time : anim->length;

    int cur, nxt;
    bool hold = false;
    // With the clock before the first key, a looping animation blends from the last key into the
    // first across the loop point; a non-looping one shows the first key.
    if (c < keys[0].time) {
        cur = anim->looping ? n - 1 : 0;
        nxt = 0;
    } else {
        // Otherwise cur is the last key whose time is at most the clock: the search stops at the
        // first following key that is later than c.
        cur = n - 1;
        for (int i = 0; i + 1 < n; ++i)
            if (keys[i + 1].time > c) {
                cur = i;
                break;
            }
        // Past the last key, a looping animation blends toward key 0. A non-looping one holds the
        // last key with t kept at 0.
        if (cur == n - 1) {
            nxt = anim->looping ? 0 : n - 1;
            hold = !anim->looping;
        } else {
            nxt = cur + 1;
        }
    }
    // Across the loop point the next key lies a length later, and a clock
    // before the first key counts on from the last one.
    long tc = keys[cur].time;
    long tn = keys[nxt].time;
    long at = long(c);
    // For example: length 1000, keys at 100 and 600, looping, clock 50. cur is 1 and nxt is 0; tn
    // becomes 1100 and at becomes 1050, so t = (1050 - 600) / (1100 - 600) = 0.9.
    if (tn < tc) tn += anim->length;
    if (at < tc) at += anim->length;
    float t = 0.0f;
    // tn > tc guards the division when both keys share a time; a clock at or past the next key
    // gives 1.
    if (!hold && tn > tc && at > tc) t = at >= tn ? 1.0f : float(at - tc) / float(tn - tc);

    const MainlineKey& mk = keys[cur];
    // A chain is the object and at most all of the key's bones (the loader
    // refused chains that loop).
    const uint16_t** stack =
        static_cast<const uint16_t**>(ZINDER->renderer->alloc(sizeof(uint16_t*) * (mk.bone_count + 1u)));
    // Objects are visited last to first and each is pushed at the front, so object 0 ends up
    // first. The frame-arena stack is reused for each object.
    for (int o = mk.object_count - 1; o >= 0; --o) {
        const TimelineRef& ref = mk.objects[o];
        const SpriteAtlasEntry_* entry = anim->timelines[ref.timeline].keys[ref.key].entry;
        // Whether an object is drawn depends on the image of its own ref.key; its pose comes from
        // the keys at cur and nxt.
        if (!entry) continue;
        int depth = 0;
        // Timeline indices from the object up through its ancestors; depth <= bone_count keeps the
        // stack within its bone_count + 1 slots.
        stack[depth++] = &ref.timeline;
        for (int parent = ref.parent; parent >= 0 && depth <= mk.bone_count; parent = mk.bones[parent].parent)
            stack[depth++] = &mk.bones[parent].timeline;

        BaseSprite_* sprite = make_sprite();
        sprite_fillfromentry(sprite, entry);
        double px = pos->x, py = pos->y;
        float sx = scale_x, sy = scale_y, angle = 0.0f;
        // Applied root first: each level's offset is scaled by the scale gathered so far, turned
        // by the angle gathered so far and added to the position. For a root at x 10 turned a
        // quarter turn and a child at x 5, with unit scales, the child lands at (10, 5).
        for (int d = depth - 1; d >= 0; --d) {
            const Timeline& tl = anim->timelines[*stack[d]];
            const TimelineKey& k0 = tl.keys[cur];
            const TimelineKey& k1 = tl.keys[nxt];
            float a = clerp(k0.angle, k1.angle, k0.spin, t);
            // With exactly one negative scale the picture is mirrored, so offsets turn the
            // opposite way and the sprite's angle is negated.
            bool mirrored = (sx < 0) != (sy < 0);
            double theta = mirrored ? -angle : angle;
            double x = double(lerp(k0.x, k1.x, t) * sx);
            double y = double(lerp(k0.y, k1.y, t) * sy);
            px += x * cos(theta) - y * sin(theta);
            py += x * sin(theta) + y * cos(theta);
            sx *= lerp(k0.scale_x, k1.scale_x, t);
            sy *= lerp(k0.scale_y, k1.scale_y, t);
            angle += a;
            // Only the object's own level, last in the walk, writes the sprite; its w and h from
            // the atlas entry are multiplied by the gathered scale, the object's own included.
            if (d == 0) {
                sprite->origin_x = lerp(k0.pivot_x, k1.pivot_x, t);
                sprite->origin_y = lerp(k0.pivot_y, k1.pivot_y, t);
                sprite->w = sprite_field(double(sx * float(sprite->w)));
                sprite->h = sprite_field(double(sy * float(sprite->h)));
                sprite->angle = mirrored ? -angle : angle;
                sprite->x = sprite_field(px);
                sprite->y = sprite_field(py);
            }
        }
        spritelist_push(&list, sprite);
    }
    return list;
}

// ---- the game's entity loader ----------------------------------------------------------

namespace {

// Keeps the entities it loaded, so that an animation coming back from a
// script can be checked against them.
class SpriterLoaders : public GameLoaders {
public:
    Entity* load_entity(const char* file, SpriteAtlas_* atlas) override {
        char error[512];
        Entity* e = spriter_try_load(file, atlas, error, sizeof error);
        if (!e) script_error("%s", error);
        loaded_.push_back(e);
        return e;
    }
    void free_entity(Entity* entity) override {
        // Every record of the pointer is removed before freeing, so holds_animation never matches
        // a freed entity's animations.
        loaded_.erase(std::remove(loaded_.begin(), loaded_.end(), entity), loaded_.end());
        spriter_free(entity);
    }
    Animation* find_animation(Entity* entity, const char* name) override {
        return spriter_find(entity, name);
    }
    // Checks a pointer handed back from a script against every animation of every loaded entity,
    // by address only.
    bool holds_animation(const void* animation) override {
        for (const Entity* e : loaded_)
            if (spriter_holds(e, animation)) return true;
        return false;
    }
    void describe_animation(const Animation* a, unsigned* length_ms, bool* looping) override {
        *length_ms = a->length;
        *looping = a->looping != 0;
    }

private:
    std::vector<Entity*> loaded_;
};

}  // namespace

void spriter_install_loader() {
    // A function-local static: one loader for the program's lifetime, so the address given to the
    // seam stays valid.
    static SpriterLoaders loaders;
    seam_install<GameLoaders>(&loaders);
}
