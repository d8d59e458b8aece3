#pragma once
// The device's key-value preferences (int, float, text) kept in one JSON file and saved atomically.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pm {

// The preferences file exists but cannot be read (permissions, not a regular file).
class PreferencesError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Preferences {
public:
    // The store holds a few counters and balances; a larger file is not ours.
    static constexpr size_t kMaxFileBytes = 4 << 20;

    // Loads the file. A missing file is an empty store. A damaged one (not a preferences object, or
    // larger than kMaxFileBytes) is kept aside as "<file>.corrupt-<time>" and logged, and the last
    // good copy (BackupPath, written on every save) takes its place; without one the store starts
    // empty. A file that cannot be read throws PreferencesError and is left untouched.
    explicit Preferences(std::filesystem::path file);

    const std::filesystem::path& Path() const { return _path; }
    // "<file>.bak": the copy of the last successful save.
    std::filesystem::path BackupPath() const;

    // A key that is missing, or holds a value of another kind, reads as the default. Numbers read across int
    // and float where nothing is lost: a whole number as a float, a whole float in range as an int; a
    // fraction as an int, or a number out of the type's range, reads as the default.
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

    // Writes every value to the file atomically, then to the backup copy. On failure logs an error
    // and returns false; the values stay in memory for a later Save.
    bool Save();

private:
    void Load();

    std::filesystem::path _path;
    nlohmann::json _values = nlohmann::json::object();
    // Set when a damaged file could not be moved aside: saving would destroy it.
    bool _mustNotOverwrite = false;
};

}  // namespace pm
