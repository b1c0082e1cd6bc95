// Reloads: the watcher's poll, the atlas cache kept across games, and the
// in-place replacement of changed pictures.
#include "app/reload.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/watch.h"
#include "core/gamelogic.h"
#include "core/seam.h"
#include "render/image.h"
#include "render/image_reload.h"
#include "render/spriteatlas.h"

namespace {

// The loaders the game uses while watching: atlases are kept by name when a
// game lets them go, and handed to the next game that asks; everything
// else goes to the loaders installed before.
class CachingLoaders : public GameLoaders {
public:
    explicit CachingLoaders(GameLoaders* inner) : inner_(inner) {}

    SpriteAtlas_* load_atlas(const char* name) override {
        auto it = atlases_.find(name);
        if (it != atlases_.end()) return it->second;
        SpriteAtlas_* atlas = inner_->load_atlas(name);
        atlases_.emplace(name, atlas);
        return atlas;
    }
    void free_atlas(SpriteAtlas_*) override {}  // kept for the next game
    Entity* load_entity(const char* file, SpriteAtlas_* atlas) override { return inner_->load_entity(file, atlas); }
    void free_entity(Entity* entity) override { inner_->free_entity(entity); }
    Animation* find_animation(Entity* entity, const char* name) override {
        return inner_->find_animation(entity, name);
    }
    bool holds_animation(const void* animation) override { return inner_->holds_animation(animation); }
    void describe_animation(const Animation* animation, unsigned* length_ms, bool* looping) override {
        inner_->describe_animation(animation, length_ms, looping);
    }

    // A picture file changed: replaced in the atlas that shows it. False
    // when a restart is needed instead (its table changed, or its size).
    bool picture_changed(const std::string& path) {
        const size_t dot = path.rfind('.');
        if (dot == std::string::npos) return true;
        const std::string name = path.substr(0, dot);
        auto it = atlases_.find(name);
        if (it == atlases_.end()) return true;  // not loaded: nothing shows it yet
        SpriteAtlas_* atlas = it->second;
        char error[512] = "its table changed";
        if (path.compare(dot, std::string::npos, ".png") == 0 &&
            image_replace_pixels(atlas->image, path.c_str(), error, sizeof error)) {
            fprintf(stderr, "INFO: replaced the picture %s\n", path.c_str());
            return true;
        }
        // Forgotten (not freed: the running game still draws with it) so the
        // next game loads it afresh.
        fprintf(stderr, "INFO: %s: %s; reloading the game\n", path.c_str(), error);
        retired_.push_back(atlas);
        atlases_.erase(it);
        return false;
    }

    // Frees the atlases forgotten by picture_changed, once no game uses them.
    void free_retired() {
        for (SpriteAtlas_* atlas : retired_) inner_->free_atlas(atlas);
        retired_.clear();
    }

private:
    GameLoaders* inner_;
    std::map<std::string, SpriteAtlas_*> atlases_;
    std::vector<SpriteAtlas_*> retired_;
};

CachingLoaders* caching = nullptr;

}  // namespace

ReloadingHooks::ReloadingHooks(GameWatch* watch) : watch_(watch) {}

void ReloadingHooks::install_cache() {
    if (watch_ && !caching) {
        caching = new CachingLoaders(&seam<GameLoaders>());  // kept for the whole run
        seam_install<GameLoaders>(caching);
    }
}

bool ReloadingHooks::quit_requested() {
    if (watch_ && caching) {
        const GameWatch::Changes changes = watch_->poll();
        if (changes.restart) reload_ = true;
        for (const std::string& picture : changes.pictures)
            if (!caching->picture_changed(picture)) reload_ = true;
    }
    return reload_ || EngineHooks::quit_requested();
}

void ReloadingHooks::reload(DefaultGameLogic* logic) {
    fputs("INFO: reloading the game\n", stderr);
    reload_ = false;
    logic->rebuild_game();
    if (caching) caching->free_retired();
}
