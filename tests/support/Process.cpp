/*
 * Runs a child with its output and error streams sent to two temporary files, waits for it to end,
 * then reads the files into the result and deletes them. With files instead of pipes the child can
 * write a lot without blocking while the parent sits in waitpid().
 */
#include "tests/support/Process.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pm::test {
namespace {

std::string Slurp(const std::string& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv) {
    char outName[] = "/tmp/pm-out-XXXXXX";
    char errName[] = "/tmp/pm-err-XXXXXX";
    int outFd = mkstemp(outName), errFd = mkstemp(errName);
    if (outFd < 0 || errFd < 0) throw std::runtime_error("mkstemp failed");
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outFd, 1);
        dup2(errFd, 2);
        std::vector<char*> args;
        // execv() takes a null-terminated array of mutable pointers; the strings stay owned by
        // argv. It does no PATH search, so argv[0] must be a path.
        for (auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        // Reached only when execv() failed. _exit() skips the exit handlers and stdio buffers
        // copied from the parent.
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    close(outFd);
    close(errFd);
    ProcessResult r;
    // A child ended by a signal has no exit code and is reported as -1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(outName);
    r.err = Slurp(errName);
    std::remove(outName);
    std::remove(errName);
    return r;
}

std::string GameBinary() { return std::string(PM_BINARY_DIR) + "/pathmerge"; }

}  // namespace pm::test
