/*
 * Makes a scratch game folder under /tmp, writes its init.lua, moves the working directory into it
 * and back, and builds a game from the current directory inside one renderer frame. enter() saves
 * only the first previous directory, so entering twice still returns to where the process began.
 * The destructor leaves before removing the folder, so a process that entered is back in its old
 * directory before the folder goes.
 */
#include "support/scratch_game.h"

#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

#include "core/renderer.h"
#include "core/zinder.h"
#include "world/game.h"

ScratchGameFolder::ScratchGameFolder(const char* purpose) {
    std::string tmpl = std::string("/tmp/zinder-") + purpose + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
    path_ = tmpl;
    std::filesystem::create_directories(path_ / "resources");
}

ScratchGameFolder::~ScratchGameFolder() {
    leave();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void ScratchGameFolder::write_init(const std::string& lua) const {
    std::ofstream(path_ / "resources" / "init.lua") << lua;
}

void ScratchGameFolder::enter() {
    if (previous_.empty()) previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

void ScratchGameFolder::leave() {
    if (previous_.empty()) return;
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    previous_.clear();
}

Game* build_game(const char* package_path) {
    Renderer* renderer = ZINDER->renderer;
    renderer->begin_frame();
    game = new Game(package_path);
    renderer->end_frame();
    return game;
}
