/*
 * Fills the device record from the settings and from two ids that live in the preferences. Each id
 * is read back if stored, otherwise made as a random UUID and written under its key. One flag
 * gathers whether either was new, so the preferences are saved at most once per call.
 */
#include "game/sdk/DeviceInfo.h"

#include <cstdio>
#include <random>

namespace pm {
namespace {

constexpr const char* kDeviceIdKey = "sdk_device_id";
constexpr const char* kAdvertisingIdKey = "sdk_advertising_id";

// A version-4 UUID from the system's entropy: identities stay out of the game's seeded draws.
std::string NewUuid() {
    std::random_device entropy;
    uint8_t b[16];
    for (auto& x : b) x = static_cast<uint8_t>(entropy() & 0xff);
    // Byte 6 keeps its low four bits under the version nibble 4, so 0xff becomes 0x4f; byte 8
    // keeps six bits under the variant bits 10, so 0xff becomes 0xbf.
    b[6] = static_cast<uint8_t>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<uint8_t>((b[8] & 0x3f) | 0x80);
    // 32 hex digits, 4 hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string KeptId(Preferences& preferences, const char* key, bool& created) {
    std::string id = preferences.GetString(key, "");
    if (id.empty()) {
        id = NewUuid();
        preferences.SetString(key, id);
        // Only ever set, never cleared, so a stored second id leaves the mark of a fresh first
        // one.
        created = true;
    }
    return id;
}

}  // namespace

StaticInfo LoadStaticInfo(const Settings& settings, Preferences& preferences) {
    bool created = false;
    StaticInfo info;
    info.gameName = settings.device.gameName;
    info.appVersion = settings.device.appVersion;
    info.pn = settings.device.packageName;
    info.deviceid = KeptId(preferences, kDeviceIdKey, created);
    info.idfa = KeptId(preferences, kAdvertisingIdKey, created);
    if (created) preferences.Save();
    return info;
}

}  // namespace pm
