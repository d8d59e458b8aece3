/*
 * Builds log records and their JSON form, numbering them from one process-wide counter behind a
 * mutex, so concurrent callers get distinct indexes starting at 1.
 */
#include "game/sdk/OstrelLogItem.h"

#include <mutex>

namespace pm {
namespace {

std::mutex g_indexMutex;
int64_t g_lastIndex = 0;

int64_t NextIndex() {
    std::lock_guard lock(g_indexMutex);
    return ++g_lastIndex;
}

}  // namespace

OstrelLogItem OstrelLogItem::Make(const std::string& ev, const nlohmann::ordered_json& params, int64_t clientTsMs) {
    OstrelLogItem item;
    // Null, an array or an empty object becomes "{}", so the text is an object in every case.
    item.value = params.is_object() && !params.empty() ? params.dump() : "{}";
    item.ev = ev;
    item.clientTs = std::to_string(clientTsMs);
    item.logIndex = NextIndex();
    return item;
}

nlohmann::ordered_json OstrelLogItem::ToJson() const {
    nlohmann::ordered_json j;
    j["value"] = value;
    j["ev"] = ev;
    j["clientTs"] = clientTs;
    j["logIndex"] = logIndex;
    return j;
}

}  // namespace pm
