#include "engine/io/Preferences.h"

#include "engine/core/Log.h"
#include "engine/io/Files.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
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

}  // namespace

Preferences::Preferences(std::filesystem::path file) : _path(std::move(file)) { Load(); }

void Preferences::Load() {
    std::error_code ec;
    if (!std::filesystem::exists(_path, ec) && !ec) return;

    std::string problem;
    std::ifstream in(_path, std::ios::binary);
    if (!in) {
        problem = "cannot be read";
    } else {
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
        if (in.bad()) {
            problem = "cannot be read";
        } else if (parsed.is_discarded()) {
            problem = "is not valid JSON";
        } else if (!IsValidStore(parsed)) {
            problem = "does not hold a preferences object";
        } else {
            _values = std::move(parsed);
            return;
        }
    }
    try {
        auto aside = Files::KeepAside(_path);
        Log::Error("Preferences file {} {}; kept it as {} and started empty", _path.string(), problem, aside.string());
    } catch (const std::filesystem::filesystem_error& e) {
        _mustNotOverwrite = true;
        Log::Error("Preferences file {} {} and cannot be moved aside ({}); it will not be overwritten",
                   _path.string(), problem, e.what());
    }
}

int Preferences::GetInt(const std::string& key, int defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end() || !it->is_number_integer()) return defaultValue;
    auto value = it->get<int64_t>();
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return defaultValue;
    return static_cast<int>(value);
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const {
    auto it = _values.find(key);
    if (it == _values.end() || !it->is_number_float()) return defaultValue;
    return static_cast<float>(it->get<double>());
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
    try {
        Files::WriteAtomically(_path, _values.dump(1));
        return true;
    } catch (const std::system_error& e) {
        Log::Error("Preferences not saved to {}: {}", _path.string(), e.what());
        return false;
    }
}

}  // namespace pm
