#pragma once
// The reward server's HTTP side: the configuration, cash-out and time endpoints over one review store.
#include "server/GuardedHttpServer.h"
#include "server/Metrics.h"
#include "server/RequestLog.h"
#include "server/ReviewStore.h"
#include "server/RewardConfig.h"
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

    // The store, log and metrics must outlive the server.
    RewardServer(RewardConfig config, ReviewStore& store, const std::string& key, RequestLog& log, Metrics& metrics,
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

    // From any thread: later requests see the new configuration, those in progress finish with the old.
    void Reload(RewardConfig config);
    std::shared_ptr<const RewardConfig> Config() const;

private:
    // A configuration with its reply, encrypted once.
    struct Served {
        RewardConfig config;
        std::string reply;
    };

    void OnConfig(const httplib::Request& request, httplib::Response& response);
    void OnSubmit(const httplib::Request& request, httplib::Response& response);
    void OnTimestamp(const httplib::Request& request, httplib::Response& response);
    std::shared_ptr<const Served> Current() const;

    ReviewStore& _store;
    Clock _clock;
    WireCodec _codec;
    std::unique_ptr<GuardedHttpServer> _http;

    mutable std::mutex _servedMutex;
    std::shared_ptr<const Served> _served;
};

}  // namespace pm::rewardd
