#pragma once
// Request counts and latencies per listener and endpoint, written out as Prometheus text.
#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <tuple>

namespace pm::rewardd {

class Metrics {
public:
    // The route is the endpoint's pattern ("/reviews/:id"), never the raw path, so the number of
    // series stays bounded whatever clients send.
    void Record(const std::string& listener, const std::string& route, int status, double seconds);
    std::string Text() const;

private:
    static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                        0.05,   0.1,   0.25,   0.5,   1,    5};
    struct Latency {
        std::array<uint64_t, kBuckets.size()> buckets{};
        uint64_t count = 0;
        double sum = 0;
    };
    using Endpoint = std::tuple<std::string, std::string>;

    mutable std::mutex _mutex;
    std::map<std::tuple<std::string, std::string, int>, uint64_t> _requests;
    std::map<Endpoint, Latency> _latencies;
};

}  // namespace pm::rewardd
