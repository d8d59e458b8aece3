/*
 * Keeps named values in the device preferences and remembers which keys exist, so that they can be
 * listed later. Each setter writes the value under its prefixed key and then records key and type
 * in one index string. GetAll parses that string and reads each value back with the getter its
 * type calls for. The setters do not call Save; that is left to the caller.
 */
#include "game/rewardclient/RdmStore.h"

#include "game/rewardclient/RdmBase.h"

#include <vector>

namespace pm::RdmNS {
namespace {

struct IndexEntry {
    std::string key;
    int type;
};

// Entries are "key#type,"; a key may itself hold '#', so the type is what follows the last one.
std::vector<IndexEntry> ReadIndex(const std::string& index) {
    std::vector<IndexEntry> entries;
    size_t start = 0;
    while (start < index.size()) {
        size_t end = index.find(',', start);
        // A last entry without its closing comma is still read, up to the end of the text.
        if (end == std::string::npos) end = index.size();
        std::string entry = index.substr(start, end - start);
        start = end + 1;
        size_t hash = entry.rfind('#');
        // Exactly one character must follow the last '#'. "RDM_a#b#2" gives key "RDM_a#b" and type
        // 2, while "RDM_a" and "RDM_a#12" are skipped.
        if (hash == std::string::npos || hash + 2 != entry.size()) continue;
        int type = entry[hash + 1] - '0';
        // Only the digits 1 to 3 pass; other characters fall outside that range once '0' is
        // subtracted.
        if (type < RdmStore::kTypeInt || type > RdmStore::kTypeFloat) continue;
        entries.push_back({entry.substr(0, hash), type});
    }
    return entries;
}

}  // namespace

int RdmStore::GetInt(const std::string& name) const { return _preferences.GetInt(kPrefix + name, 0); }

float RdmStore::GetFloat(const std::string& name) const { return _preferences.GetFloat(kPrefix + name, 0.f); }

std::string RdmStore::GetString(const std::string& name, const std::string& defaultValue) const {
    return _preferences.GetString(kPrefix + name, defaultValue);
}

void RdmStore::SetInt(const std::string& name, int value) {
    _preferences.SetInt(kPrefix + name, value);
    AddToIndex(kPrefix + name, kTypeInt);
}

void RdmStore::SetFloat(const std::string& name, float value) {
    _preferences.SetFloat(kPrefix + name, value);
    AddToIndex(kPrefix + name, kTypeFloat);
}

void RdmStore::SetString(const std::string& name, const std::string& value) {
    _preferences.SetString(kPrefix + name, value);
    AddToIndex(kPrefix + name, kTypeString);
}

bool RdmStore::Save() { return _preferences.Save(); }

// Appends an entry unless the same key with the same type is already there. Setting the int
// "coins" on an empty index gives "RDM_coins#1,", and setting it again changes nothing. The index
// is written straight to the preferences, so this step does not list the index key itself.
void RdmStore::AddToIndex(const std::string& fullKey, int type) {
    std::string index = _preferences.GetString(kIndexKey, "");
    for (const auto& entry : ReadIndex(index))
        if (entry.key == fullKey && entry.type == type) return;
    _preferences.SetString(kIndexKey, index + fullKey + "#" + std::to_string(type) + ",");
}

// The map orders the result by full key, whatever the order of the index. An indexed key whose
// value is gone reads as 0 or as empty text.
std::map<std::string, std::string> RdmStore::GetAll() const {
    std::map<std::string, std::string> all;
    for (const auto& [key, type] : ReadIndex(_preferences.GetString(kIndexKey, ""))) {
        switch (type) {
            case kTypeInt:
                all[key] = std::to_string(_preferences.GetInt(key, 0));
                break;
            case kTypeFloat:
                all[key] = RdmBase::FloatText(_preferences.GetFloat(key, 0.f));
                break;
            default:
                all[key] = _preferences.GetString(key, "");
                break;
        }
    }
    return all;
}

}  // namespace pm::RdmNS
