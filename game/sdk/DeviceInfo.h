#pragma once
// The device record of the SDK: game name, advertising id, app version, device id and package name.
#include "engine/io/Preferences.h"
#include "game/shell/Settings.h"

#include <string>

namespace pm {

struct StaticInfo {
    std::string gameName;
    std::string idfa;
    std::string appVersion;
    std::string deviceid;
    std::string pn;
};

// Builds the record from the settings; the two ids are made once, kept in the preferences and saved.
StaticInfo LoadStaticInfo(const Settings& settings, Preferences& preferences);

}  // namespace pm
