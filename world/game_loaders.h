// Where the game's atlas and entity caches (world/game.h) get what they
// hold; a seam (core/seam.h). The base versions are the engine's own atlas
// loader (spriteatlas_load with "png", spriteatlas_free) and no entity
// loader: the skeletal-animation code installs one. Tests install their
// own to watch the caches without GL.
#pragma once

struct SpriteAtlas_;
class Entity;
class Animation;
class Game;
class Object;

class GameLoaders {
public:
    virtual ~GameLoaders() = default;
    virtual SpriteAtlas_* load_atlas(const char* name);
    virtual void free_atlas(SpriteAtlas_* atlas);
    // Fatal ("no entity loader to load %s") until one is installed.
    virtual Entity* load_entity(const char* file, SpriteAtlas_* atlas);
    virtual void free_entity(Entity* /*entity*/) {}
    // The entity's animation of that name; a script error when there is
    // none (always, until a loader is installed).
    virtual Animation* find_animation(Entity* entity, const char* name);
    // True when `animation` is an animation of an entity this loader loaded
    // and has not freed.
    virtual bool holds_animation(const void* /*animation*/) { return false; }
    virtual void describe_animation(const Animation* /*animation*/, unsigned* length_ms, bool* looping) {
        *length_ms = 0;
        *looping = false;
    }
};

// Where game:font gets a font made from a TrueType or OpenType file; a seam
// too. The base version has none and says so as a script error; the text
// code (effects/text.cpp) installs the real one as the program starts.
class FontLoader {
public:
    virtual ~FontLoader() = default;
    // A new Font of `game` from the file at `path`, `pixel_size` pixels to
    // the em; a script error naming the file when it cannot be made.
    virtual Object* load_font(Game* game, const char* path, int pixel_size);
};
