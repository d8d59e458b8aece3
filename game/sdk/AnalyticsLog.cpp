#include "game/sdk/AnalyticsLog.h"

#include "engine/core/Log.h"

namespace pm {

AnalyticsLog::AnalyticsLog(const std::filesystem::path& dataFolder, IClock& clock)
    : _path(dataFolder / kFileName), _clock(clock), _out(_path, std::ios::app) {
    if (!_out) Log::Error("analytics log {} cannot be opened; events are dropped", _path.string());
}

void AnalyticsLog::UploadEvent(const std::string& eventName, const nlohmann::ordered_json& params) {
    nlohmann::ordered_json line;
    line["type"] = "event";
    line["event"] = eventName;
    line["time"] = _clock.UtcNowMs();
    line["params"] = params.is_null() ? nlohmann::ordered_json::object() : params;
    Append(line);
}

void AnalyticsLog::UploadItem(const nlohmann::ordered_json& item) {
    nlohmann::ordered_json line;
    line["type"] = "log";
    line["time"] = _clock.UtcNowMs();
    line["item"] = item;
    Append(line);
}

void AnalyticsLog::Append(const nlohmann::ordered_json& line) {
    if (!_out) return;
    _out << line.dump() << '\n';
    _out.flush();
    ++_lines;
}

}  // namespace pm
