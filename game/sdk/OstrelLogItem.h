#pragma once
// One record of the advert SDK's log upload: an event, its parameters, the device time and a running index.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace pm {

struct OstrelLogItem {
    std::string value;     // the parameters as JSON text, "{}" when there are none
    std::string ev;        // the event name
    std::string clientTs;  // device time, milliseconds since the epoch, as text
    int64_t logIndex = 0;  // running number shared by every log item of the run

    // A new item with the next running index; safe from any thread.
    static OstrelLogItem Make(const std::string& ev, const nlohmann::ordered_json& params, int64_t clientTsMs);

    // {"value", "ev", "clientTs", "logIndex"}, as uploaded.
    nlohmann::ordered_json ToJson() const;
};

}  // namespace pm
