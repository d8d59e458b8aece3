#pragma once
// A real pathmerge-rewardd on 127.0.0.1 with a free port, for the length of a test.
#include <filesystem>
#include <string>

#include <sys/types.h>

namespace pm::test {

class RewardServerProcess {
public:
    explicit RewardServerProcess(const std::filesystem::path& folder);
    ~RewardServerProcess();
    RewardServerProcess(const RewardServerProcess&) = delete;
    RewardServerProcess& operator=(const RewardServerProcess&) = delete;

    const std::string& BaseUrl() const { return _url; }
    // Stops the server (SIGTERM) and waits for it; the game then finds nobody at the address.
    void Stop();

private:
    pid_t _pid = -1;
    std::string _url;
};

}  // namespace pm::test
