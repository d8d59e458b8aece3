/*
 * Tests a parsed cash-out request against the reward configuration and returns the first reason to
 * refuse it, or an empty text. Check() looks at the balance and the currency, then splits: a
 * whole-balance request goes to CheckAllAmount(), while a named item is compared with its
 * configured value. Both paths end in CheckAccounts().
 */
#include "server/SubmitValidator.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <cmath>
#include <regex>

namespace pm::rewardd {
namespace {

// Longest address a mail system takes; also keeps std::regex (which recurses per character) away from
// the long texts a 64 KiB body could carry.
constexpr size_t kMaxEmailLength = 254;

// The client keeps item values and balances in single precision, so "0.3" arrives as 0.30000001192...
bool SameValue(double a, double b) { return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(b)); }

}  // namespace

bool SubmitValidator::IsEmail(std::string_view text) {
    // Compiled on the first call; later calls, also from other threads, just read it.
    static const std::regex pattern(
        R"(^([a-zA-Z0-9_\-\.]+)@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.)|(([a-zA-Z0-9\-]+\.)+)))"
        R"(([a-zA-Z]{2,4}|[0-9]{1,3})(\]?)$)");
    if (text.empty() || text.size() > kMaxEmailLength) return false;
    return std::regex_match(text.begin(), text.end(), pattern);
}

std::string SubmitValidator::Check(const SubmitRequest& request) const {
    const auto& cash = request.cashInfo;
    // NaN compares false with everything, so without isfinite it would slip past both range tests.
    if (!std::isfinite(cash.amount) || cash.amount < 0) return fmt::format("amount {} is not a balance", cash.amount);
    if (cash.amount > _config.Limits().maxAmount) {
        return fmt::format("amount {} is above the largest balance {}", cash.amount, _config.Limits().maxAmount);
    }
    if (!_config.HasCurrency(cash.itemCurrency)) return "unknown currency " + cash.itemCurrency;
    // Comes before the item lookup, because a whole balance has limits instead of a configured
    // value.
    if (cash.itemName == kAllAmountItem) return CheckAllAmount(request);
    auto value = _config.ItemValue(cash.itemCurrency, cash.itemName);
    if (!value) return "unknown item " + cash.itemName + " of " + cash.itemCurrency;
    if (!SameValue(cash.itemValue, *value)) {
        return fmt::format("itemValue {} is not the value {} of {}", cash.itemValue, *value, cash.itemName);
    }
    // The tolerance grows with the value: for an item of 500 it is 0.005, so a balance of 499.996
    // is enough and 499.99 is not.
    if (cash.amount < *value && !SameValue(cash.amount, *value)) {
        return fmt::format("amount {} is below the item value {}", cash.amount, *value);
    }
    return CheckAccounts(request);
}

std::string SubmitValidator::CheckAllAmount(const SubmitRequest& request) const {
    // Check() has already established that the amount is finite, not negative and within
    // maxAmount.
    const auto& cash = request.cashInfo;
    const ReviewLimits& limits = _config.Limits();
    // The whole balance is both the item's value and the amount.
    if (!std::isfinite(cash.itemValue) || !SameValue(cash.itemValue, cash.amount)) {
        return fmt::format("itemValue {} of AllAmount is not the amount {}", cash.itemValue, cash.amount);
    }
    // Both limits are inclusive, with the same rounding tolerance.
    if (cash.amount < limits.allAmountMin && !SameValue(cash.amount, limits.allAmountMin)) {
        return fmt::format("amount {} is below the whole-balance minimum {}", cash.amount, limits.allAmountMin);
    }
    if (cash.amount > limits.allAmountMax && !SameValue(cash.amount, limits.allAmountMax)) {
        return fmt::format("amount {} is above the whole-balance maximum {}", cash.amount, limits.allAmountMax);
    }
    return CheckAccounts(request);
}

std::string SubmitValidator::CheckAccounts(const SubmitRequest& request) {
    if (!IsEmail(request.cashInfo.paypalAccount)) return "paypalAccount is not a valid e-mail address";
    if (!IsEmail(request.cashInfo.email)) return "email is not a valid e-mail address";
    return {};
}

}  // namespace pm::rewardd
