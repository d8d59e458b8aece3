/*
 * Maps a form's word to a decision and the decision to a pair of states, then hands the move to
 * the store. The review's current state is not read here: Decide compares it with the transition's
 * from, so a repeated decision is refused there.
 */
#include "server/ReviewDecision.h"

namespace pm::rewardd {

std::optional<Decision> ReviewDecision::Parse(std::string_view name) {
    if (name == "approve") return Decision::Approve;
    if (name == "reject") return Decision::Reject;
    if (name == "paid") return Decision::MarkPaid;
    return std::nullopt;
}

Transition ReviewDecision::TransitionOf(Decision decision) {
    switch (decision) {
        case Decision::Approve: return {"waiting", "approved", "approved"};
        case Decision::Reject: return {"waiting", "rejected", "rejected"};
        case Decision::MarkPaid: return {"approved", "paid", "paid"};
    }
    return {"", "", ""};
}

DecisionOutcome ReviewDecision::Apply(ReviewStore& store, int64_t id, Decision decision,
                                      const std::string& operatorName, const std::string& reason, int64_t time) {
    if (decision == Decision::Reject && reason.find_first_not_of(" \t\r\n") == std::string::npos) {
        return {false, "a rejection needs a reason"};
    }
    if (reason.size() > kMaxReason) return {false, "the reason is longer than 500 bytes"};
    auto transition = TransitionOf(decision);
    // Only a rejection keeps its reason, exactly as typed. Text sent with the other decisions is
    // dropped, though it still had to pass the length check.
    ReviewEvent event{time, operatorName, transition.action, decision == Decision::Reject ? reason : ""};
    return store.Decide(id, transition.from, transition.to, event);
}

}  // namespace pm::rewardd
