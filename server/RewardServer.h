#pragma once
// The reward server's HTTP side: the configuration, cash-out and time endpoints over one review store.
#include "server/GuardedHttpServer.h"
#include "server/RequestLog.h"
#include "server/ReviewStore.h"
#include "server/RewardConfig.h"
#include "server/SubmitValidator.h"
#include "server/WireCodec.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace pm::rewardd {

class RewardServer {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    static constexpr size_t kMaxBodySize = 64 * 1024;

    // The configuration, store and log must outlive the server.
    RewardServer(const RewardConfig& config, ReviewStore& store, const std::string& key, RequestLog& log,
                 Clock clock = std::chrono::system_clock::now, HttpLimits limits = {});
    ~RewardServer();
    RewardServer(const RewardServer&) = delete;
    RewardServer& operator=(const RewardServer&) = delete;

    // Port 0 picks a free one; returns the bound port. Throws std::runtime_error when the address is taken.
    int Bind(const std::string& host, int port);
    // Answers requests on a pool of worker threads until Stop(); returns at once if Stop() came first.
    void Serve();
    // From any thread, also before Serve() has begun; requests in progress are answered first.
    void Stop();

private:
    void OnConfig(const httplib::Request& request, httplib::Response& response);
    void OnSubmit(const httplib::Request& request, httplib::Response& response);
    void OnTimestamp(const httplib::Request& request, httplib::Response& response);

    ReviewStore& _store;
    RequestLog& _log;
    Clock _clock;
    WireCodec _codec;
    SubmitValidator _validator;
    std::string _configReply;
    int64_t _submitsPerDeviceHour;
    std::unique_ptr<GuardedHttpServer> _http;

    std::mutex _stateMutex;
    bool _stopRequested = false;
    bool _serving = false;
};

}  // namespace pm::rewardd
