/*
 * Reads the input as a cash-out reply and checks that one marked unusable gives a reason and
 * carries neither success nor a review id; an escaping exception also fails.
 */
#include "fuzz/FuzzTargets.h"
#include "game/rewardclient/RdmCallbackManager.h"

namespace pm::fuzz {

std::optional<std::string> CashOutReply(std::string_view input) {
    try {
        auto reply = RdmNS::RdmCallbackManager::ReadReviewReply(input);
        if (reply.unusable && reply.unusable->empty()) return "an unusable reply without a reason";
        if (reply.unusable && (reply.isSuccess || !reply.reviewId.empty())) return "an unusable reply was read";
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string("an exception escaped: ") + e.what();
    }
}

}  // namespace pm::fuzz
