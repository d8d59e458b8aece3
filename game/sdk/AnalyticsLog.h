#pragma once
// The advert and analytics SDK's upload of events and log items: one JSON object per line in
// "analytics.jsonl" in the data folder, appended and flushed as each arrives. Past its size limit the file
// becomes "analytics.1.jsonl" (replacing the older one) and starts afresh.
#include "engine/core/Clock.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <cstdint>
#include <fstream>
#include <string>

namespace pm {

class AnalyticsLog {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr const char* kOlderFileName = "analytics.1.jsonl";
    static constexpr uint64_t kMaxBytes = uint64_t{1} << 20;

    AnalyticsLog(const std::filesystem::path& dataFolder, IClock& clock, uint64_t maxBytes = kMaxBytes);

    // An analytics event: {"type": "event", "event": name, "time": UTC ms, "params": {...}}.
    void UploadEvent(const std::string& eventName, const nlohmann::ordered_json& params);
    // A log item of the advert SDK, as the SDK built it: {"type": "log", "time": UTC ms, "item": {...}}.
    void UploadItem(const nlohmann::ordered_json& item);

    const std::filesystem::path& Path() const { return _path; }
    uint64_t LinesWritten() const { return _lines; }

private:
    void Append(const nlohmann::ordered_json& line);
    void Rotate();

    std::filesystem::path _path;
    IClock& _clock;
    uint64_t _maxBytes;
    std::ofstream _out;
    uint64_t _size = 0;
    uint64_t _lines = 0;
};

}  // namespace pm
