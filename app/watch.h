// Watching the game folder for changes (--watch), with inotify: every
// folder under the game folder is watched, and each poll reports what
// changed since the last one. Scripts (and any file that is not a picture)
// mean the game must start again; pictures can be replaced in place.
#pragma once

#include <string>
#include <vector>

class GameWatch {
public:
    struct Changes {
        bool restart = false;               // a script or another non-picture file
        std::vector<std::string> pictures;  // pictures and atlas tables, relative to the game folder
        bool any() const { return restart || !pictures.empty(); }
    };

    GameWatch() = default;
    GameWatch(const GameWatch&) = delete;
    GameWatch& operator=(const GameWatch&) = delete;
    ~GameWatch();

    // Starts watching the current folder and every folder below it. False,
    // with the reason on standard error, when inotify cannot.
    bool start();
    // What changed since the last poll; never blocks. A save that comes in
    // several writes is waited for briefly, so it counts once.
    Changes poll();

private:
    int fd_ = -1;
    std::vector<std::pair<int, std::string>> folders_;  // watch descriptor, folder relative to the game's
    void add_folder(const std::string& folder);
    bool read_events(Changes* out);
};
