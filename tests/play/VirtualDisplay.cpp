/*
 * Runs a private Xvfb server and the programs shown on it as child processes of the test. The
 * constructor launches the server and blocks until it reports its display number. Start hands that
 * number to a program through DISPLAY and records the pid, while Run uses env for clients that end
 * by themselves. Wait and Stop drop a pid from the list once the process is reaped, so the
 * destructor has only the remaining ones to end before the server.
 */
#include "tests/play/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <thread>

extern char** environ;

namespace pm::test {
namespace {

// The program's full path: as given when it has a slash, else the first executable of that name on PATH.
std::string Which(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0 ? program : "";
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    // An unfound colon gives npos, which min turns into the end of the string, so the last entry
    // needs no special case. For "a:b" the entries start at 0 and 2, and at becomes 4, which ends
    // the loop. Empty entries are skipped.
    for (size_t at = 0; at <= dirs.size();) {
        size_t end = std::min(dirs.find(':', at), dirs.size());
        std::string candidate = dirs.substr(at, end - at) + "/" + program;
        if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
        at = end + 1;
    }
    return "";
}

// Forks and executes; everything the child touches is made before the fork, as the test may have threads.
pid_t Launch(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd, int keepFd) {
    std::string binary = Which(argv.at(0));
    if (binary.empty()) throw std::runtime_error(argv[0] + " is not installed");
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    // Compares names up to and including the '=', so "DISPLAY=:5" replaces an inherited
    // "DISPLAY=:0" but leaves "DISPLAY_X=1" alone. Entries of env must therefore contain an '='.
    auto overridden = [&](std::string_view inherited) {
        return std::any_of(env.begin(), env.end(), [&](const std::string& e) {
            return inherited.starts_with(std::string_view(e).substr(0, e.find('=') + 1));
        });
    };
    for (char** e = environ; *e; ++e)
        if (!overridden(*e)) envp.push_back(*e);
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // A test killed outright (a timeout, a crash) runs no destructor: its children go with it all the same.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before prctl took effect, and then no signal would ever come. A
        // changed parent pid reveals that.
        if (getppid() != parent) _exit(127);
        int devNull = open("/dev/null", O_RDONLY);
        if (devNull >= 0) dup2(devNull, 0);
        // The copies made by dup2 do not inherit close-on-exec, so the output stays open across
        // execve although OpenLog set that flag.
        dup2(outFd, 1);
        dup2(outFd, 2);
        // Keeps the test's other open files and pipes out of the program. Only keepFd survives,
        // which Xvfb needs to report its number; -1 matches nothing, so all in the range are
        // closed.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd) close(fd);
        execve(binary.c_str(), args.data(), envp.data());
        // Reached only when execve fails. _exit skips the exit handlers and stream buffers copied
        // from the test, which exit would run and flush a second time.
        _exit(127);
    }
    return pid;
}

int OpenLog(const std::filesystem::path& log) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + log.string());
    return fd;
}

}  // namespace

std::string VirtualDisplay::Missing(const std::vector<std::string>& programs) {
    for (const std::string& p : programs)
        if (Which(p).empty()) return p;
    return "";
}

VirtualDisplay::VirtualDisplay(const std::filesystem::path& log, const std::string& screen) {
    // Xvfb takes the first free number itself and writes it to this pipe once clients can connect.
    int ready[2];
    if (pipe(ready) != 0) throw std::runtime_error("pipe failed");
    int out = OpenLog(log);
    try {
        _server = Launch({"Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0", screen, "-nolisten", "tcp"},
                         {}, out, ready[1]);
    } catch (...) {
        // No destructor runs for an object whose constructor throws, so the descriptors are closed
        // by hand.
        close(out);
        close(ready[0]);
        close(ready[1]);
        throw;
    }
    close(out);
    // While the test held its own write end, a server that died early would never produce an end
    // of file, and the read below would sit out the full timeout.
    close(ready[1]);
    std::string number;
    // The 20 seconds apply to each byte, not to the whole number. The bytes "9", "9", newline give
    // the name ":99"; end of file or a timeout leaves what has arrived so far for the check below.
    pollfd wait{ready[0], POLLIN, 0};
    char c = 0;
    while (poll(&wait, 1, 20000) > 0 && read(ready[0], &c, 1) == 1 && c != '\n') number += c;
    close(ready[0]);
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) {
        // The destructor will not run after this throw, so the server has to be ended here.
        Stop(_server);
        throw std::runtime_error("Xvfb did not start; see " + log.string());
    }
    _name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
    // Newest first: the game before the clipboard owner before the display they draw on.
    while (!_children.empty()) Stop(_children.back());
    if (_server > 0) {
        kill(_server, SIGTERM);
        waitpid(_server, nullptr, 0);
    }
}

pid_t VirtualDisplay::Start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                            const std::filesystem::path& log) {
    std::vector<std::string> withDisplay = env;
    // Passed as an override, so that Launch leaves out the DISPLAY the test itself inherited.
    withDisplay.push_back("DISPLAY=" + _name);
    int out = OpenLog(log);
    pid_t pid = -1;
    try {
        pid = Launch(argv, withDisplay, out, -1);
    } catch (...) {
        close(out);
        throw;
    }
    close(out);
    _children.push_back(pid);
    return pid;
}

std::optional<int> VirtualDisplay::Wait(pid_t pid, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t got = waitpid(pid, &status, WNOHANG);
        if (got == pid) {
            std::erase(_children, pid);
            // A program killed by a signal is reported as shells do: SIGTERM, 15, gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Looked at after waitpid, so even a zero timeout checks once. A pid that is no longer a
        // child also ends the wait with no status.
        if (got < 0 || std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void VirtualDisplay::Stop(pid_t pid) {
    // Once a process is reaped the system may give its pid to an unrelated one, so only pids still
    // on record are signalled. Stopping a program twice therefore does nothing.
    if (std::find(_children.begin(), _children.end(), pid) == _children.end() && pid != _server) return;
    kill(pid, SIGTERM);
    int status = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::erase(_children, pid);
}

ProcessResult VirtualDisplay::Run(std::vector<std::string> argv) const {
    // RunProcess is given only arguments, so env sets the variable and then becomes the program:
    // "/usr/bin/env DISPLAY=:99 xdotool ...".
    argv.insert(argv.begin(), {"/usr/bin/env", "DISPLAY=" + _name});
    return RunProcess(argv);
}

}  // namespace pm::test
