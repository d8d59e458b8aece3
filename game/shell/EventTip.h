#pragma once
// The short message shown to the player on the tip panel, with the game's fixed messages.
#include <string>
#include <string_view>

namespace pm {

struct EventTip {
    static constexpr const char* kEventName = "EventTip";

    std::string TipInfo;

    explicit EventTip(std::string tipInfo = {});

    EventTip& SetFailLoadTime();
    EventTip& SetFillIphoneInfoSuc();
    // Asks for the named form field, named in lower case.
    EventTip& SetCheckUserInfo(std::string_view key);
    EventTip& SetEmailError();
    EventTip& SetSendReviewFail();
    EventTip& SetNotEnoughMoney();
};

}  // namespace pm
