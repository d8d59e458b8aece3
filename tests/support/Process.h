#pragma once
// Runs a command line to its end, capturing its standard output and error and its exit status.
#include <string>
#include <vector>

namespace pm::test {

struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

ProcessResult RunProcess(const std::vector<std::string>& argv);

// The game's executable in the build folder.
std::string GameBinary();

}  // namespace pm::test
