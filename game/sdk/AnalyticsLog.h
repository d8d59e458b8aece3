#pragma once
// The advert and analytics SDK's upload of events and log items: one JSON object per line in
// "analytics.jsonl" in the data folder, appended and flushed as each arrives.
#include "engine/core/Clock.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>

namespace pm {

class AnalyticsLog {
public:
    static constexpr const char* kFileName = "analytics.jsonl";

    AnalyticsLog(const std::filesystem::path& dataFolder, IClock& clock);

    // An analytics event: {"type": "event", "event": name, "time": UTC ms, "params": {...}}.
    void UploadEvent(const std::string& eventName, const nlohmann::ordered_json& params);
    // A log item of the advert SDK, as the SDK built it: {"type": "log", "time": UTC ms, "item": {...}}.
    void UploadItem(const nlohmann::ordered_json& item);

    const std::filesystem::path& Path() const { return _path; }
    uint64_t LinesWritten() const { return _lines; }

private:
    void Append(const nlohmann::ordered_json& line);

    std::filesystem::path _path;
    IClock& _clock;
    std::ofstream _out;
    uint64_t _lines = 0;
};

}  // namespace pm
