/*
 * Fills a tip with one of the fixed messages. Each setter replaces the whole text and returns the
 * same object, so a call can be chained onto a construction and the last setter wins.
 */
#include "game/shell/EventTip.h"

#include <utility>

namespace pm {

EventTip::EventTip(std::string tipInfo) : TipInfo(std::move(tipInfo)) {}

EventTip& EventTip::SetFailLoadTime() {
    TipInfo = "Server time is loading";
    return *this;
}

EventTip& EventTip::SetFillIphoneInfoSuc() {
    TipInfo = "Congratulation！The iPhone 12 Pro will deliver after 30 working days.";
    return *this;
}

EventTip& EventTip::SetCheckUserInfo(std::string_view key) {
    // Assigned, not appended, so a reused tip loses its old text; "Email" gives "Please enter
    // email".
    TipInfo = "Please enter ";
    // Form keys are ASCII; bytes of other characters pass through unchanged.
    for (char c : key) TipInfo += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return *this;
}

EventTip& EventTip::SetEmailError() {
    TipInfo = "Incorrect email address format. It should be user@example.com";
    return *this;
}

EventTip& EventTip::SetSendReviewFail() {
    TipInfo = "Server not responding";
    return *this;
}

EventTip& EventTip::SetNotEnoughMoney() {
    TipInfo = "Not enought money";
    return *this;
}

}  // namespace pm
