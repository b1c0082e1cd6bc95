// The game's own loaders: atlases from picture files, no entities.
#include "world/game_loaders.h"

#include "core/fail.h"
#include "core/script_error.h"
#include "render/spriteatlas.h"

// A picture or table that cannot be loaded is the script's request failing:
// a script error naming the file, with nothing added to the cache.
SpriteAtlas_* GameLoaders::load_atlas(const char* name) {
    char error[512];
    SpriteAtlas_* atlas = spriteatlas_try_load(name, "png", error, sizeof error);
    if (!atlas) script_error("%s", error);
    return atlas;
}
void GameLoaders::free_atlas(SpriteAtlas_* atlas) { spriteatlas_free(atlas); }
Entity* GameLoaders::load_entity(const char* file, SpriteAtlas_*) {
    fail_exit("no entity loader to load %s", file);
}
Animation* GameLoaders::find_animation(Entity*, const char* name) {
    script_error("couldn't find animation %s in Entity", name);
}

Object* FontLoader::load_font(Game*, const char* path, int) {
    script_error("no font loader to load %s", path);
}
