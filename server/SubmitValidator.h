#pragma once
// Decides whether a well-formed cash-out request may be accepted under the configuration.
#include "server/RewardConfig.h"
#include "server/Requests.h"

#include <string>
#include <string_view>

namespace pm::rewardd {

class SubmitValidator {
public:
    // The item a whole-balance request names instead of a configured one.
    static constexpr const char* kAllAmountItem = "AllAmount";

    explicit SubmitValidator(const RewardConfig& config) : _config(config) {}

    // Empty when the request is acceptable, else the reason sent back as "msg".
    std::string Check(const SubmitRequest& request) const;

    // The game's account format, matched against the whole text.
    static bool IsEmail(std::string_view text);

private:
    std::string CheckAllAmount(const SubmitRequest& request) const;
    static std::string CheckAccounts(const SubmitRequest& request);

    const RewardConfig& _config;
};

}  // namespace pm::rewardd
