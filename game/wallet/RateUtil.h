#pragma once
// The rating prompt's chance counter, kept in the device preferences under "key_rate_times".
#include "engine/io/Preferences.h"

namespace pm {

class RateUtil {
public:
    static constexpr const char* kKey = "key_rate_times";
    static constexpr int MaxTimes = 3;
    // The count once the prompt has been shown; it never counts again.
    static constexpr int kShown = -1;

    explicit RateUtil(Preferences& preferences) : _preferences(preferences), _times(preferences.GetInt(kKey, 0)) {}

    // Counts one chance and stores it. The game has no rating prompt to show, so the check shows nothing.
    void CountAndCheckShow() {
        if (_times == kShown) return;
        ++_times;
        _preferences.SetInt(kKey, _times);
        _preferences.Save();
    }
    int Times() const { return _times; }

private:
    Preferences& _preferences;
    int _times;
};

}  // namespace pm
