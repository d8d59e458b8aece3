#include "engine/io/Preferences.h"

#include "engine/core/Log.h"
#include "engine/io/Files.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <system_error>

namespace pm {
namespace {

// Every member must be an int, a float or a text; anything else means the file is not ours or is damaged.
bool IsValidStore(const nlohmann::json& values) {
    if (!values.is_object()) return false;
    for (const auto& [key, value] : values.items()) {
        if (!value.is_number() && !value.is_string()) return false;
    }
    return true;
}

// The file is JSON, which holds only valid UTF-8: reject other text when it is set, not when saving.
const std::string& CheckedText(const std::string& text) {
    try {
        (void)nlohmann::json(text).dump();
    } catch (const nlohmann::json::type_error&) {
        throw std::invalid_argument("preferences text is not valid UTF-8");
    }
    return text;
}

// What a preferences file holds. A file that exists but cannot be read is an error, never "damaged":
// moving it aside or starting over would lose balances that are still there.
struct FileContents {
    enum State { Missing, Valid, Damaged } state = Missing;
    nlohmann::json values;
    std::string problem;
};

FileContents ReadStore(const std::filesystem::path& file) {
    FileContents contents;
    std::error_code ec;
    auto status = std::filesystem::status(file, ec);
    if (status.type() == std::filesystem::file_type::not_found) return contents;
    if (ec) throw PreferencesError("Preferences file " + file.string() + " cannot be read: " + ec.message());
    if (!std::filesystem::is_regular_file(status))
        throw PreferencesError("Preferences file " + file.string() + " is not a regular file");
    std::optional<std::string> text;
    try {
        text = Files::ReadAtMost(file, Preferences::kMaxFileBytes);
    } catch (const std::system_error& e) {
        throw PreferencesError("Preferences file " + file.string() + " cannot be read: " + e.code().message());
    }

    contents.state = FileContents::Damaged;
    if (!text) {
        contents.problem = "is larger than " + std::to_string(Preferences::kMaxFileBytes) + " bytes";
        return contents;
    }
    auto parsed = nlohmann::json::parse(*text, nullptr, false);
    if (parsed.is_discarded()) {
        contents.problem = "is not valid JSON";
    } else if (!IsValidStore(parsed)) {
        contents.problem = "does not hold a preferences object";
    } else {
        contents.state = FileContents::Valid;
        contents.values = std::move(parsed);
    }
    return contents;
}

}  // namespace

Preferences::Preferences(std::filesystem::path file) : _path(std::move(file)) { Load(); }

std::filesystem::path Preferences::BackupPath() const { return _path.string() + ".bak"; }

void Preferences::Load() {
    FileContents main = ReadStore(_path);
    if (main.state == FileContents::Missing) return;
    if (main.state == FileContents::Valid) {
        _values = std::move(main.values);
        return;
    }
    try {
        auto aside = Files::KeepAside(_path);
        Log::Error("Preferences file {} {}; kept it as {}", _path.string(), main.problem, aside.string());
    } catch (const std::filesystem::filesystem_error& e) {
        _mustNotOverwrite = true;
        Log::Error("Preferences file {} {} and cannot be moved aside ({}); it will not be overwritten",
                   _path.string(), main.problem, e.what());
    }
    FileContents backup;
    try {
        backup = ReadStore(BackupPath());
    } catch (const PreferencesError& e) {
        backup.problem = e.what();
    }
    if (backup.state == FileContents::Valid) {
        _values = std::move(backup.values);
        Log::Error("Preferences restored from the last good copy {}", BackupPath().string());
        // At once: until the file is back, a kill would leave no preferences file and so an empty store.
        Save();
    } else {
        Log::Error("Preferences started empty: no good copy at {} ({})", BackupPath().string(),
                   backup.problem.empty() ? "missing" : backup.problem);
    }
}

int Preferences::GetInt(const std::string& key, int defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end() || !it->is_number()) return defaultValue;
    constexpr auto kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    if (it->is_number_unsigned()) {
        auto value = it->get<uint64_t>();
        return value > static_cast<uint64_t>(kMax) ? defaultValue : static_cast<int>(value);
    }
    if (it->is_number_integer()) {
        auto value = it->get<int64_t>();
        return value < kMin || value > kMax ? defaultValue : static_cast<int>(value);
    }
    // A float that is a whole number in range is that int exactly; a fraction has no int it could be.
    auto value = it->get<double>();
    if (!(value >= kMin && value <= kMax) || std::trunc(value) != value) return defaultValue;
    return static_cast<int>(value);
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end() || !it->is_number()) return defaultValue;
    // A whole number stands for its float; one beyond the float range would read as infinity.
    auto value = it->get<double>();
    if (!(std::abs(value) <= std::numeric_limits<float>::max())) return defaultValue;
    return static_cast<float>(value);
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end() || !it->is_string()) return defaultValue;
    return it->get<std::string>();
}

void Preferences::SetInt(const std::string& key, int value) { _values[CheckedText(key)] = value; }

void Preferences::SetFloat(const std::string& key, float value) {
    // JSON has no NaN or infinity; such a value would come back as null and spoil the file.
    if (!std::isfinite(value)) throw std::invalid_argument("preferences float must be finite: " + key);
    _values[CheckedText(key)] = static_cast<double>(value);
}

void Preferences::SetString(const std::string& key, const std::string& value) {
    _values[CheckedText(key)] = CheckedText(value);
}

bool Preferences::HasKey(const std::string& key) const { return _values.contains(key); }

void Preferences::DeleteKey(const std::string& key) { _values.erase(key); }

void Preferences::DeleteAll() { _values = nlohmann::json::object(); }

bool Preferences::Save() {
    if (_mustNotOverwrite) {
        Log::Error("Preferences not saved: {} is damaged and was not moved aside", _path.string());
        return false;
    }
    std::string text = _values.dump(1);
    try {
        Files::WriteAtomically(_path, text);
    } catch (const std::system_error& e) {
        Log::Error("Preferences not saved to {}: {}", _path.string(), e.what());
        return false;
    }
    // The values are safe in the file; a missing copy only weakens the next restore.
    try {
        Files::WriteAtomically(BackupPath(), text);
    } catch (const std::system_error& e) {
        Log::Error("Preferences copy not saved to {}: {}", BackupPath().string(), e.what());
    }
    return true;
}

}  // namespace pm
