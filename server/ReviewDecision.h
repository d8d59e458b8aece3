#pragma once
// The review's state machine: waiting -> approved -> paid, or waiting -> rejected. Nothing leaves paid
// or rejected, so a review is paid at most once.
#include "server/ReviewStore.h"

#include <optional>
#include <string>
#include <string_view>

namespace pm::rewardd {

enum class Decision { Approve, Reject, MarkPaid };

struct Transition {
    const char* from;
    const char* to;
    const char* action;  // the history's word for it
};

class ReviewDecision {
public:
    static constexpr size_t kMaxReason = 500;

    // "approve", "reject" or "paid" as the console's forms name them.
    static std::optional<Decision> Parse(std::string_view name);
    static Transition TransitionOf(Decision decision);

    // A rejection needs a reason; the operator is the one signed in. Time in seconds since 1970.
    static DecisionOutcome Apply(ReviewStore& store, int64_t id, Decision decision, const std::string& operatorName,
                                 const std::string& reason, int64_t time);
};

}  // namespace pm::rewardd
