/*
 * Writes analytics events and log items as JSON lines to a file of limited size. Both upload
 * methods build a line stamped with the clock's UTC time and pass it to Append, which rotates the
 * file first if the line would overfill it. The running byte count decides this without asking the
 * file system each time.
 */
#include "game/sdk/AnalyticsLog.h"

#include "engine/core/Log.h"

namespace pm {

AnalyticsLog::AnalyticsLog(const std::filesystem::path& dataFolder, IClock& clock, uint64_t maxBytes)
    : _path(dataFolder / kFileName), _clock(clock), _maxBytes(maxBytes), _out(_path, std::ios::app) {
    if (!_out) Log::Error("analytics log {} cannot be opened; events are dropped", _path.string());
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(_path, ec);
    // Bytes left by an earlier run count towards the limit, since the file is opened for
    // appending.
    if (!ec) _size = size;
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
    std::string text = line.dump() + '\n';
    // With a limit of 100 and 90 bytes written, a 10-byte line still fits, but a 20-byte line
    // rotates first. An empty file is not rotated, so a line longer than the limit is still
    // written whole.
    if (_size > 0 && _size + text.size() > _maxBytes) Rotate();
    if (!_out) return;
    _out << text;
    _out.flush();
    _size += text.size();
    ++_lines;
}

void AnalyticsLog::Rotate() {
    // Closed before the rename, because some platforms refuse to rename an open file.
    _out.close();
    std::error_code ec;
    std::filesystem::rename(_path, _path.parent_path() / kOlderFileName, ec);
    if (ec) {
        // Nothing is thrown away: the file grows on and the rotation is tried again a limit later.
        Log::Error("analytics log {} cannot be rotated: {}", _path.string(), ec.message());
        _out.open(_path, std::ios::app);
    } else {
        _out.open(_path, std::ios::trunc);
    }
    _size = 0;
    if (!_out) Log::Error("analytics log {} cannot be opened; events are dropped", _path.string());
}

}  // namespace pm
