/*
 * Starts the server binary as a child, learns its address through a pipe on its standard output
 * and ends it with SIGTERM. The constructor blocks until the first output arrives, so BaseUrl() is
 * filled once it returns. _pid is positive while there is a child to stop and -1 otherwise.
 */
#include "tests/support/RewardServerProcess.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace pm::test {

RewardServerProcess::RewardServerProcess(const std::filesystem::path& folder) {
    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    std::string binary = std::string(PM_BINARY_DIR) + "/pathmerge-rewardd";
    std::string db = (folder / "reviews.db").string();
    std::string log = (folder / "rewardd.log").string();
    _pid = fork();
    if (_pid == 0) {
        dup2(out[1], 1);
        FILE* err = std::fopen(log.c_str(), "w");
        if (err) dup2(fileno(err), 2);
        close(out[0]);
        execl(binary.c_str(), binary.c_str(), "--listen", "127.0.0.1:0", "--db", db.c_str(), nullptr);
        _exit(127);
    }
    // While the parent held this write end, read() would never see end of file if the child died
    // without printing.
    close(out[1]);
    // With port 0 the server prints the address it took, alone on its first line, once it listens.
    char buffer[256];
    ssize_t n = read(out[0], buffer, sizeof buffer - 1);
    close(out[0]);
    // Zero means the pipe closed without output. The child is reaped here because the destructor
    // does not run when a constructor throws.
    if (n <= 0) {
        Stop();
        throw std::runtime_error("pathmerge-rewardd did not start; see " + log);
    }
    _url.assign(buffer, static_cast<size_t>(n));
    while (!_url.empty() && (_url.back() == '\n' || _url.back() == '\r')) _url.pop_back();
}

RewardServerProcess::~RewardServerProcess() { Stop(); }

void RewardServerProcess::Stop() {
    // Stop() may be called by a test and again by the destructor; the reset to -1 keeps the second
    // call from signalling a process id that may have been reused.
    if (_pid <= 0) return;
    kill(_pid, SIGTERM);
    waitpid(_pid, nullptr, 0);
    _pid = -1;
}

}  // namespace pm::test
