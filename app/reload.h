// Reloading the game while it runs (--watch). The hooks poll the game
// folder's watcher once a frame: a changed script (or any file that is not
// a picture) ends the frame loop with a reload pending, and the entry
// builds the game again in the same process and window; a changed picture
// of a loaded atlas is uploaded into the atlas's texture at once, without a
// restart. Atlases stay loaded across reloads, so a game that starts again
// finds the pictures it had unless their files changed.
#pragma once

#include <map>
#include <string>

#include "world/game.h"
#include "world/game_loaders.h"

class DefaultGameLogic;
class GameWatch;

class ReloadingHooks : public EngineHooks {
public:
    // `watch` null: an ordinary run, nothing is polled.
    explicit ReloadingHooks(GameWatch* watch);

    // Keeps atlases across reloads when watching: call once every loader
    // of the program is installed, before the game starts.
    void install_cache();
    bool quit_requested() override;
    bool reload_pending() const { return reload_; }
    // Destroys the game and builds it again (its start-up frame included).
    void reload(DefaultGameLogic* logic);

private:
    GameWatch* watch_;
    bool reload_ = false;
};
