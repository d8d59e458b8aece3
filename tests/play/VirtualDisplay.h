#pragma once
// An X display of a test's own (Xvfb on a number nobody uses) with programs started on it; every process it
// started is ended when it goes, also when the test fails half-way.
#include "tests/support/Process.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pm::test {

class VirtualDisplay {
public:
    // The first of `programs` (looked up on PATH) that is not installed, or empty when all are.
    static std::string Missing(const std::vector<std::string>& programs);

    // Throws when Xvfb does not come up; `log` receives its output.
    VirtualDisplay(const std::filesystem::path& log, const std::string& screen = "1280x1024x24");
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N"
    const std::string& Name() const { return _name; }

    // Starts a program on this display with `env` ("NAME=value") set over the test's own environment, its output
    // into `log`; it runs until it ends itself, Stop ends it, or the display goes.
    pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                const std::filesystem::path& log);
    // Waits for a started program to end; its exit status, or none while it still runs after `timeout`.
    std::optional<int> Wait(pid_t pid, std::chrono::milliseconds timeout);
    // SIGTERM, then SIGKILL if it has not ended within a second.
    void Stop(pid_t pid);

    // Runs an X client (xdotool, xclip) on this display to its end.
    ProcessResult Run(std::vector<std::string> argv) const;

private:
    std::string _name;
    pid_t _server = -1;
    std::vector<pid_t> _children;
};

}  // namespace pm::test
