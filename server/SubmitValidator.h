#pragma once
// Decides whether a well-formed cash-out request may be accepted under the configuration.
#include "server/RewardConfig.h"
#include "server/Requests.h"

#include <string>
#include <string_view>

namespace pm::rewardd {

class SubmitValidator {
public:
    explicit SubmitValidator(const RewardConfig& config) : _config(config) {}

    // Empty when the request is acceptable, else the reason sent back as "msg".
    std::string Check(const SubmitRequest& request) const;

    // The game's account format, matched against the whole text.
    static bool IsEmail(std::string_view text);

private:
    const RewardConfig& _config;
};

}  // namespace pm::rewardd
