// Runs of another program in a child process (the process piece of the
// test support library; no engine code): the program's standard output and
// error go to files in a scratch folder of the run's own, which the test
// reads while the program runs or after it ended. Waiting is by polling
// with a deadline, so a program that hangs fails its test instead of
// hanging it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// A whole file's text; "" when it does not open.
std::string slurp(const std::filesystem::path& path);

// Variables set for a run over the inherited environment, in order: a
// later setting of a name replaces an earlier one.
using Environment = std::vector<std::pair<std::string, std::string>>;

class ProcessRun {
public:
    std::filesystem::path dir;  // the run's scratch folder, removed with the run
    pid_t pid = -1;
    int status = 0;  // the wait status, once exited
    bool exited = false;

    // `purpose` names the scratch folder: /tmp/zinder-<purpose>-XXXXXX.
    explicit ProcessRun(const char* purpose);
    // Kills a program that is still running and removes the scratch folder.
    ~ProcessRun();
    ProcessRun(const ProcessRun&) = delete;
    ProcessRun& operator=(const ProcessRun&) = delete;

    // Starts `program args...` with `cwd` as its working directory and
    // `env` set; false when no process could be made.
    bool start(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& cwd, const Environment& env = {});
    // True once the program has ended.
    bool poll();
    // Waits up to `timeout` for the program to end; whether it did.
    bool wait_exit(std::chrono::seconds timeout);
    // Waits up to `timeout` until standard output holds `text`; false when
    // the program ended or the time passed first.
    bool wait_for_output(const std::string& text, std::chrono::seconds timeout);
    // The exit status; -1 while running or when a signal ended the program.
    int exit_code() const;
    std::string out() const { return slurp(dir / "stdout.txt"); }
    std::string err() const { return slurp(dir / "stderr.txt"); }
};
