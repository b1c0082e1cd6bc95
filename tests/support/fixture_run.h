// Runs of the real executable (ZINDER_EXE) on game folders (the executable's
// piece of the test support library, used by tests/app): a run's scratch
// folder is the game folder, its resources/ holding links to the entries of
// the game's own resources folder. A fixture of tests/fixtures/<name> also
// finds the fixtures' shared script there, tests/fixtures/lib/fixture.lua,
// as `require("fixture")`. The scratch folder is the run's working
// directory, or is given to the executable as its argument; the engine finds
// its own resource folder itself. Runs need an X server (xvfb-run); tests
// skip without one.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process_run.h"
#include "support/source_tree.h"
#include "tools/window_grab.h"

namespace fs = std::filesystem;

using RunClock = std::chrono::steady_clock;

// A game's resources folder anywhere in the source tree (an example's).
struct GameResources {
    fs::path folder;
};

// One run of the engine on a game folder holding a game's resources.
class FixtureRun : public ProcessRun {
public:
    // Environment of the run, set over the defaults (sound to the dummy
    // device, no message box, saved files in the run's folder), which it
    // may replace.
    Environment env;
    // Options given to the executable before the game folder (--frames N).
    std::vector<std::string> options;

    // The fixture tests/fixtures/<fixture>, with the fixtures' shared script.
    explicit FixtureRun(const std::string& fixture) : ProcessRun("fixture") {
        const fs::path fixtures = source_root() / "tests" / "fixtures";
        link_resources(fixtures / fixture / "resources");
        fs::create_symlink(fixtures / "lib" / "fixture.lua", dir / "resources" / "fixture.lua");
    }
    explicit FixtureRun(const GameResources& game) : ProcessRun("fixture") { link_resources(game.folder); }

    // Runs `zinder [options]` in the game folder, or, with a working
    // directory given, `zinder [options] <game folder>` there.
    void launch(const fs::path& elsewhere = fs::path()) {
        const char* exe = getenv("ZINDER_EXE");
        ASSERT_TRUE(exe && *exe) << "ZINDER_EXE names the executable under test";
        std::vector<std::string> args = options;
        if (!elsewhere.empty()) args.push_back(dir.string());
        // Saved files (game:save_dir()) go into the run's own folder, never
        // into the home folder of whoever runs the tests.
        Environment all{{"SDL_AUDIODRIVER", "dummy"},
                        {"ZINDER_NO_MESSAGE_BOX", "1"},
                        {"XDG_DATA_HOME", (dir / "saved").string()}};
        all.insert(all.end(), env.begin(), env.end());
        ASSERT_TRUE(start(exe, args, elsewhere.empty() ? dir : elsewhere, all));
    }

private:
    void link_resources(const fs::path& folder) {
        fs::create_directory(dir / "resources");
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            fs::create_symlink(entry.path(), dir / "resources" / entry.path().filename());
    }
};

// What a run printed on standard error beyond the engine's "INFO: " lines:
// warnings and errors, one a line; empty for a clean run.
inline std::string complaints(const std::string& err) {
    std::istringstream lines(err);
    std::string line, found;
    while (std::getline(lines, line))
        if (!line.empty() && line.rfind("INFO: ", 0) != 0) found += line + "\n";
    return found;
}

inline bool have_display() {
    const char* d = getenv("DISPLAY");
    return d && *d;
}

// Runs a fixture to its end; a failure if it hangs.
inline void run_to_end(FixtureRun& run, const fs::path& elsewhere = fs::path()) {
    run.launch(elsewhere);
    ASSERT_TRUE(run.wait_exit(std::chrono::seconds(60))) << "still running:\n" << run.err();
}

#define REQUIRE_DISPLAY() \
    if (!have_display()) GTEST_SKIP() << "needs an X server (run under xvfb-run)"

// Waits until the launched engine shows its window and prints "READY";
// 0 when it exits or a minute passes first.
inline Window wait_for_ready_window(Display* d, FixtureRun& run) {
    Window w = 0;
    const auto deadline = RunClock::now() + std::chrono::seconds(60);
    while (RunClock::now() < deadline && !run.poll()) {
        if (!w) w = find_window_of(d, run.pid);
        if (w && run.out().find("READY\n") != std::string::npos) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 0;
}

// Waits until the window is mapped and viewable: from then on, the events
// sent to it reach the program (its window library selects them before it
// maps the window). False when the program ends or a minute passes first.
inline bool wait_until_viewable(Display* d, Window w, ProcessRun& run) {
    const auto deadline = RunClock::now() + std::chrono::seconds(60);
    while (RunClock::now() < deadline && !run.poll()) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}
