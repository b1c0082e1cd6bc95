// Runs of the real executable (ZINDER_EXE) in scratch game folders made from
// the fixtures in tests/fixtures/<name>: the fixture's resources folder is
// linked into the scratch folder, which is the run's working directory, or
// is given to the executable as its argument. The engine finds its own
// resource folder itself. Standard output and error go to files in the
// scratch folder. Runs need an X server (xvfb-run); tests skip without one.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tools/window_grab.h"

namespace fs = std::filesystem;

using RunClock = std::chrono::steady_clock;

inline std::string slurp(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline fs::path source_root() {
    const char* source = getenv("ZINDER_SOURCE_DIR");
    return source ? fs::path(source) : fs::current_path();
}

// A game's resources folder anywhere in the source tree (an example's).
struct GameResources {
    fs::path folder;
};

// One run of the engine on a game folder holding the fixture's resources.
class FixtureRun {
public:
    fs::path dir;
    pid_t pid = -1;
    int status = 0;
    bool exited = false;
    // Environment of the run, set after the defaults below (which it may
    // replace).
    std::vector<std::pair<std::string, std::string>> env;
    // Options given to the executable before the game folder (--frames N).
    std::vector<std::string> options;

    explicit FixtureRun(const std::string& fixture)
        : FixtureRun(GameResources{source_root() / "tests" / "fixtures" / fixture / "resources"}) {}
    explicit FixtureRun(const GameResources& game) {
        char tmpl[] = "/tmp/zinder-fixture-XXXXXX";
        dir = mkdtemp(tmpl);
        fs::create_directory_symlink(game.folder, dir / "resources");
    }
    ~FixtureRun() {
        if (pid > 0 && !exited) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Runs `zinder [options]` in the game folder, or, with a working
    // directory given, `zinder [options] <game folder>` there.
    void launch(const fs::path& elsewhere = fs::path()) {
        const char* exe = getenv("ZINDER_EXE");
        ASSERT_TRUE(exe && *exe) << "ZINDER_EXE names the executable under test";
        const std::string folder = dir.string();
        const std::string cwd = elsewhere.empty() ? folder : elsewhere.string();
        const std::string out = (dir / "stdout.txt").string();
        const std::string err = (dir / "stderr.txt").string();
        std::vector<char*> argv{const_cast<char*>(exe)};
        for (const std::string& o : options) argv.push_back(const_cast<char*>(o.c_str()));
        if (!elsewhere.empty()) argv.push_back(const_cast<char*>(folder.c_str()));
        argv.push_back(nullptr);
        pid = fork();
        if (pid == 0) {
            int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(cwd.c_str()) != 0) _exit(126);
            setenv("SDL_AUDIODRIVER", "dummy", 1);
            setenv("ZINDER_NO_MESSAGE_BOX", "1", 1);
            for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
            execv(exe, argv.data());
            _exit(127);
        }
        ASSERT_GT(pid, 0);
    }
    bool poll() {
        if (!exited && waitpid(pid, &status, WNOHANG) == pid) exited = true;
        return exited;
    }
    bool wait_exit(std::chrono::seconds timeout) {
        const auto deadline = RunClock::now() + timeout;
        while (!poll() && RunClock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return exited;
    }
    int exit_code() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
    std::string out() const { return slurp(dir / "stdout.txt"); }
    std::string err() const { return slurp(dir / "stderr.txt"); }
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

// Runs a fixture to its end; returns false (with a failure) if it hangs.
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
