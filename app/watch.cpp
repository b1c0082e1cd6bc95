// The game folder's watcher: inotify, non-blocking, folders added as they appear.
#include "app/watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Close-write marks a finished save and moved-to a file renamed into place; create, delete and
// moved-from are read too, and on a picture the last two count as a restart.
constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_MOVED_FROM;

bool is_picture(const std::string& name) {
    for (const char* ext : {".png", ".jpg", ".jpeg", ".bmp", ".tga", ".dat"}) {
        const size_t n = strlen(ext);
        // The name must be longer than the extension, so a bare ".png" is not a picture.
        if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return true;
    }
    return false;
}

// Editors' scratch files say nothing about the game.
bool ignored(const std::string& name) {
    // An empty name is an event on a watched folder itself, which carries no file name.
    return name.empty() || name[0] == '.' || name.back() == '~' || name[0] == '#' ||
           (name.size() > 4 && name.compare(name.size() - 4, 4, ".swp") == 0);
}

}  // namespace

GameWatch::~GameWatch() {
    if (fd_ >= 0) close(fd_);
}

bool GameWatch::start() {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        fprintf(stderr, "zinder: --watch cannot watch the game folder: %s\n", strerror(errno));
        return false;
    }
    add_folder(".");
    return true;
}

void GameWatch::add_folder(const std::string& folder) {
    const int wd = inotify_add_watch(fd_, folder.c_str(), kEvents);
    // A folder that cannot be watched is skipped, and so are the folders below it.
    if (wd < 0) return;
    folders_.emplace_back(wd, folder);
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!ignored(name) && it->is_directory(ec)) add_folder(folder + "/" + name);
    }
}

bool GameWatch::read_events(Changes* out) {
    alignas(inotify_event) char buffer[8192];
    bool got = false;
    for (;;) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        // The descriptor is non-blocking, so a drained queue ends the loop instead of waiting.
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const inotify_event* e = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each record is the fixed header followed by `len` bytes of padded name.
            at += ssize_t(sizeof(inotify_event) + e->len);
            const std::string name = e->len ? std::string(e->name) : std::string();
            if (ignored(name)) continue;
            std::string folder = ".";
            for (const auto& f : folders_)
                if (f.first == e->wd) folder = f.second;
            // Folders below the game's are stored as "./sprites", so "./sprites" and "hero.png"
            // give "sprites/hero.png".
            const std::string path = folder == "." ? name : folder.substr(2) + "/" + name;
            got = true;
            if (e->mask & IN_ISDIR) {
                // Files already inside a new folder are found by add_folder's scan and raise no
                // event of their own.
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) add_folder(folder + "/" + name);
                continue;
            }
            // A new file is reported again when its writing is done.
            if (e->mask & IN_CREATE) continue;
            if (is_picture(name) && !(e->mask & (IN_DELETE | IN_MOVED_FROM))) {
                bool known = false;
                for (const std::string& p : out->pictures) known = known || p == path;
                // A picture saved several times in one poll is listed once.
                if (!known) out->pictures.push_back(path);
            } else {
                out->restart = true;
            }
        }
    }
    return got;
}

GameWatch::Changes GameWatch::poll() {
    Changes changes;
    if (fd_ < 0) return changes;
    if (!read_events(&changes)) return changes;
    // The rest of the same save: wait until the folder has been quiet a moment.
    for (int i = 0; i < 20; ++i) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) break;
        read_events(&changes);
    }
    return changes;
}
