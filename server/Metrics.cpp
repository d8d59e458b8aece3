/*
 * Counts answered requests and sorts their durations into histogram buckets, then prints both in
 * the Prometheus text format. Record and Text take the same mutex, so the output is a consistent
 * snapshot while workers keep recording.
 */
#include "server/Metrics.h"

#include <spdlog/fmt/fmt.h>

namespace pm::rewardd {

void Metrics::Record(const std::string& listener, const std::string& route, int status, double seconds) {
    std::lock_guard lock(_mutex);
    // The map creates a missing entry with zero, so a series first appears with its first request.
    ++_requests[{listener, route, status}];
    auto& latency = _latencies[{listener, route}];
    for (size_t i = 0; i < kBuckets.size(); ++i) {
        // Buckets are cumulative, as Prometheus expects: 0.003 s raises every bucket from 0.005
        // upwards, while 6 s raises none and shows up only in the count.
        if (seconds <= kBuckets[i]) ++latency.buckets[i];
    }
    ++latency.count;
    latency.sum += seconds;
}

std::string Metrics::Text() const {
    std::lock_guard lock(_mutex);
    std::string out;
    out += "# HELP pathmerge_rewardd_requests_total Requests answered, by listener, endpoint and status.\n";
    out += "# TYPE pathmerge_rewardd_requests_total counter\n";
    for (const auto& [key, count] : _requests) {
        const auto& [listener, route, status] = key;
        // Doubled braces print as single ones in fmt.
        out += fmt::format("pathmerge_rewardd_requests_total{{listener=\"{}\",route=\"{}\",status=\"{}\"}} {}\n",
                           listener, route, status, count);
    }
    out += "# HELP pathmerge_rewardd_request_seconds Time from the request's routing to its answer.\n";
    out += "# TYPE pathmerge_rewardd_request_seconds histogram\n";
    for (const auto& [key, latency] : _latencies) {
        const auto& [listener, route] = key;
        auto labels = fmt::format("listener=\"{}\",route=\"{}\"", listener, route);
        for (size_t i = 0; i < kBuckets.size(); ++i) {
            out += fmt::format("pathmerge_rewardd_request_seconds_bucket{{{},le=\"{}\"}} {}\n", labels, kBuckets[i],
                               latency.buckets[i]);
        }
        // The +Inf bucket equals the total count, so it needs no counter of its own.
        out += fmt::format("pathmerge_rewardd_request_seconds_bucket{{{},le=\"+Inf\"}} {}\n", labels, latency.count);
        out += fmt::format("pathmerge_rewardd_request_seconds_sum{{{}}} {}\n", labels, latency.sum);
        out += fmt::format("pathmerge_rewardd_request_seconds_count{{{}}} {}\n", labels, latency.count);
    }
    return out;
}

}  // namespace pm::rewardd
