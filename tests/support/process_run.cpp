/*
 * Starts a program as a child process with a scratch folder of its own under /tmp, where its
 * standard output and error go to files, and follows it until it exits. The constructor makes the
 * folder; start builds the argument and environment arrays, then forks and execs; poll, wait_exit
 * and wait_for_output reap the child without blocking. poll, exit_code and the destructor share
 * the pid, status and exited fields; the destructor kills a child still running and removes the
 * folder.
 */
#include "support/process_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

std::string slurp(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

ProcessRun::ProcessRun(const char* purpose) {
    // mkdtemp replaces the six X's in place, so tmpl then names the folder it made.
    std::string tmpl = std::string("/tmp/zinder-") + purpose + "-XXXXXX";
    if (!mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
    dir = tmpl;
}

ProcessRun::~ProcessRun() {
    // Killing and reaping here leaves no zombie once the run object is gone.
    if (pid > 0 && !exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

bool ProcessRun::start(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
                       const Environment& env) {
    // Everything the child needs is made before fork(): in the child of a
    // threaded test program only async-signal-safe calls are safe, which
    // rules out setenv and anything else that allocates.
    const std::string folder = cwd.string();
    const std::string out = (dir / "stdout.txt").string();
    const std::string err = (dir / "stderr.txt").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    // Each given variable replaces any inherited one of the same name, and a later entry replaces
    // an earlier: env {{"A","1"},{"A","2"}} leaves only A=2.
    for (const auto& [name, value] : env) {
        const std::string prefix = name + "=";
        environment.erase(std::remove_if(environment.begin(), environment.end(),
                                         [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }),
                          environment.end());
        environment.push_back(prefix + value);
    }
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid = fork();
    if (pid == 0) {
        int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Exit code 126 means a redirect or chdir failed, 127 that execve returned; exit_code
        // reports both.
        if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0 || chdir(folder.c_str()) != 0) _exit(126);
        execve(program.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return pid > 0;
}

bool ProcessRun::poll() {
    // Once exited is set, waitpid is not called again on the reaped pid.
    if (!exited && pid > 0 && waitpid(pid, &status, WNOHANG) == pid) exited = true;
    return exited;
}

bool ProcessRun::wait_exit(std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!poll() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return exited;
}

bool ProcessRun::wait_for_output(const std::string& text, std::chrono::seconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        // Output first: what a program printed before it ended counts.
        const bool ended = poll();
        if (out().find(text) != std::string::npos) return true;
        if (ended) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// -1 while running or when a signal ended the child.
int ProcessRun::exit_code() const { return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
