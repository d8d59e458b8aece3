#pragma once
// The device's key-value preferences (int, float, text) kept in one JSON file and saved atomically.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

namespace pm {

class Preferences {
public:
    // Loads the file. A missing file is an empty store; an unreadable or damaged one is kept aside as
    // "<file>.corrupt-<time>" and logged, and the store starts empty.
    explicit Preferences(std::filesystem::path file);

    const std::filesystem::path& Path() const { return _path; }

    // A key that is missing, or holds a value of another kind, reads as the default.
    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;

    // Keys and texts must be valid UTF-8 and floats finite (JSON holds nothing else): std::invalid_argument.
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes every value to the file atomically. On failure logs an error and returns false; the values
    // stay in memory for a later Save.
    bool Save();

private:
    void Load();

    std::filesystem::path _path;
    nlohmann::json _values = nlohmann::json::object();
    // Set when a damaged file could not be moved aside: saving would destroy it.
    bool _mustNotOverwrite = false;
};

}  // namespace pm
