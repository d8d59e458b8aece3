#pragma once
// What both storage engines say and share: refusal texts, number texts and the totals query.
#include "server/ReviewStore.h"

#include <optional>
#include <string>

namespace pm::rewardd {

struct StoreText {
    static constexpr const char* kDuplicate = "a cash-out of this item for this account is already pending";
    static constexpr const char* kTooMany = "too many cash-out requests from this device in the last hour";
    // The history's operator for what the game itself did.
    static constexpr const char* kGame = "game";
    // Plain SQL both engines read alike; rejected reviews are not requested money.
    static constexpr const char* kTotalsQuery =
        "SELECT time / 86400 AS day, currency, COUNT(*), SUM(item_value),"
        " SUM(CASE WHEN state = 'paid' THEN item_value ELSE 0 END)"
        " FROM reviews WHERE state <> 'rejected' GROUP BY day, currency ORDER BY day DESC, currency LIMIT 1000";

    // Decimal texts round-trip a double exactly; both engines turn them into numbers on the way in.
    static std::string NumberText(double value);
    static double ParseNumber(const std::string& text);
    static int64_t Limit(int64_t requested);
    // Why a decision did not apply: the review is missing, or in another state than `from`.
    static std::string NotInState(int64_t id, const std::optional<Review>& review, const std::string& from);
};

}  // namespace pm::rewardd
