// Games built in scratch folders (the world piece of the test support
// library; the headless benchmarks use it too): a folder under /tmp with a
// resources/init.lua, made the working directory while the game runs, and
// the game built from it the way the game logic builds it.
#pragma once

#include <filesystem>
#include <string>

class Game;

// The package path the executable gives scripts, before it adds its own
// resource folder.
constexpr char kTestPackagePath[] = "resources/?.lua;zinder/engine_resources/?.lua";

// A game folder of its own: /tmp/zinder-<purpose>-XXXXXX with an empty
// resources/ folder. The destructor goes back to the previous working
// directory (if the folder was entered) and removes the folder and all in it.
class ScratchGameFolder {
public:
    explicit ScratchGameFolder(const char* purpose);
    ~ScratchGameFolder();
    ScratchGameFolder(const ScratchGameFolder&) = delete;
    ScratchGameFolder& operator=(const ScratchGameFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes resources/init.lua.
    void write_init(const std::string& lua) const;
    // Makes the folder the working directory, as the executable does with
    // a game folder; leave() goes back.
    void enter();
    void leave();

private:
    std::filesystem::path path_;
    std::filesystem::path previous_;
};

// The game of the working directory's resources/init.lua, built inside one
// frame of the installed renderer, as the game logic builds it. Sets the
// engine's `game` global. A failing start-up script ends the process, as
// it ends the executable.
Game* build_game(const char* package_path = kTestPackagePath);
