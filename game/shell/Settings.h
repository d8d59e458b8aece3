#pragma once
// The build settings of the game: server addresses, the reward client's key, advert and
// attribution simulation, device identity. Read from settings.json; command-line flags override.
#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace pm {

class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AdSimulation {
    double fillRate = 1.0;          // share of loads that find an advert
    double loadDelaySeconds = 2.0;  // time a load takes
    double videoSeconds = 5.0;      // length of a rewarded video
    double failureRate = 0.0;       // share of loads that fail with an error
};

struct AttributionSettings {
    double delaySeconds = 1.0;
    std::string network = "organic";
};

struct DeviceSettings {
    std::string gameName = "Pathmerge";
    std::string appVersion = "1.0.0";
    std::string packageName = "com.pathmerge.game";
};

struct Settings {
    // A settings file is a few hundred bytes; anything past this is not one.
    static constexpr size_t kMaxFileBytes = 1 << 20;

    std::string rewardServerUrl = "http://127.0.0.1:8787";
    std::string timeServerUrl = "http://127.0.0.1:8787";
    std::string rewardKey = "Qw7rTp2Lm9Zc4Vb8";
    AdSimulation ads;
    AttributionSettings attribution;
    DeviceSettings device;

    // Missing members keep their defaults. A file that is not a regular file of at most
    // kMaxFileBytes, does not parse (the error names the file and the line), has a member of the
    // wrong type, or a value outside its meaning (the error names the key) throws SettingsError.
    static Settings Load(const std::filesystem::path& file);
    static Settings Parse(const std::string& text, const std::string& origin);
};

}  // namespace pm
