/*
 * Formats and parses the number texts, row limits and refusal messages used by the review stores.
 */
#include "server/StoreText.h"

#include <spdlog/fmt/fmt.h>

#include <algorithm>
#include <charconv>

namespace pm::rewardd {

std::string StoreText::NumberText(double value) { return fmt::format("{}", value); }

double StoreText::ParseNumber(const std::string& text) {
    // from_chars leaves this 0 in place when the text is empty or not a number; it also ignores
    // the locale.
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int64_t StoreText::Limit(int64_t requested) { return std::clamp<int64_t>(requested, 1, ReviewStore::kMaxRows); }

std::string StoreText::NotInState(int64_t id, const std::optional<Review>& review, const std::string& from) {
    if (!review) return fmt::format("there is no review {}", id);
    return fmt::format("review {} is {}, not {}", id, review->state, from);
}

}  // namespace pm::rewardd
