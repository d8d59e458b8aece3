#include "game/shell/Settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace pm {
namespace {

using nlohmann::json;

template <class T>
void Read(const json& j, const char* key, T& into, const std::string& where) {
    if (!j.contains(key)) return;
    try {
        into = j.at(key).get<T>();
    } catch (const json::exception&) {
        throw SettingsError(where + ": \"" + key + "\" has the wrong type");
    }
}

const json& Section(const json& j, const char* key, const std::string& where) {
    static const json empty = json::object();
    if (!j.contains(key)) return empty;
    if (!j.at(key).is_object()) throw SettingsError(where + ": \"" + key + "\" must be an object");
    return j.at(key);
}

}  // namespace

Settings Settings::Parse(const std::string& text, const std::string& origin) {
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        auto upTo = text.substr(0, std::min(text.size(), static_cast<size_t>(e.byte)));
        auto line = 1 + std::count(upTo.begin(), upTo.end(), '\n');
        std::string reason = e.what();
        if (auto at = reason.find("syntax error"); at != std::string::npos) reason = reason.substr(at);
        throw SettingsError(origin + ":" + std::to_string(line) + ": " + reason);
    }
    if (!j.is_object()) throw SettingsError(origin + ":1: settings must be a JSON object");
    Settings s;
    Read(j, "rewardServerUrl", s.rewardServerUrl, origin);
    Read(j, "timeServerUrl", s.timeServerUrl, origin);
    Read(j, "rewardKey", s.rewardKey, origin);
    const json& ads = Section(j, "ads", origin);
    Read(ads, "fillRate", s.ads.fillRate, origin);
    Read(ads, "loadDelaySeconds", s.ads.loadDelaySeconds, origin);
    Read(ads, "videoSeconds", s.ads.videoSeconds, origin);
    Read(ads, "failureRate", s.ads.failureRate, origin);
    const json& attribution = Section(j, "attribution", origin);
    Read(attribution, "delaySeconds", s.attribution.delaySeconds, origin);
    Read(attribution, "network", s.attribution.network, origin);
    const json& device = Section(j, "device", origin);
    Read(device, "gameName", s.device.gameName, origin);
    Read(device, "appVersion", s.device.appVersion, origin);
    Read(device, "packageName", s.device.packageName, origin);
    if (s.rewardKey.size() != 16) throw SettingsError(origin + ": \"rewardKey\" must be 16 characters (AES-128)");
    return s;
}

json Settings::ToJsonWithoutKey() const {
    return {{"rewardServerUrl", rewardServerUrl},
            {"timeServerUrl", timeServerUrl},
            {"ads",
             {{"fillRate", ads.fillRate},
              {"loadDelaySeconds", ads.loadDelaySeconds},
              {"videoSeconds", ads.videoSeconds},
              {"failureRate", ads.failureRate}}},
            {"attribution", {{"delaySeconds", attribution.delaySeconds}, {"network", attribution.network}}},
            {"device",
             {{"gameName", device.gameName}, {"appVersion", device.appVersion}, {"packageName", device.packageName}}}};
}

Settings Settings::Load(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw SettingsError(file.string() + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), file.string());
}

}  // namespace pm
