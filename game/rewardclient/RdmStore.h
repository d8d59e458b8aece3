#pragma once
// The reward client's values in the device preferences, under "RDM_" + name, with a typed key index.
#include "engine/io/Preferences.h"

#include <map>
#include <string>

namespace pm::RdmNS {

class RdmStore {
public:
    static constexpr const char* kPrefix = "RDM_";
    static constexpr const char* kIndexKey = "RDM_all_keys";
    // Type codes of the index entries.
    static constexpr int kTypeInt = 1;
    static constexpr int kTypeString = 2;
    static constexpr int kTypeFloat = 3;

    explicit RdmStore(Preferences& preferences) : _preferences(preferences) {}

    // Missing names read as 0, or as the given default for texts.
    int GetInt(const std::string& name) const;
    float GetFloat(const std::string& name) const;
    std::string GetString(const std::string& name, const std::string& defaultValue = "") const;

    void SetInt(const std::string& name, int value);
    void SetFloat(const std::string& name, float value);
    void SetString(const std::string& name, const std::string& value);

    bool Save();

    // Every indexed full key with its value as text (ints and floats in their plain number form).
    std::map<std::string, std::string> GetAll() const;

private:
    void AddToIndex(const std::string& fullKey, int type);

    Preferences& _preferences;
};

}  // namespace pm::RdmNS
