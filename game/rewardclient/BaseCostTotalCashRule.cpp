/*
 * Turns a cash rule's texts into a table of entries at construction, then answers each request
 * with the bounds of the entry that fits the current total. The subclass supplies that total and
 * the rule type through virtual calls. The table keeps the configured order, and the lookup relies
 * on that order being ascending by minAmount.
 */
#include "game/rewardclient/BaseCostTotalCashRule.h"

#include "engine/core/Log.h"
#include "game/rewardclient/RdmBase.h"

#include <stdexcept>

namespace pm::RdmNS {
namespace {

CostTotalParam ParseParam(const std::string& text) {
    std::vector<float> numbers;
    size_t start = 0;
    while (true) {
        // For the last field comma is npos, so the count passed to substr is oversized and is cut
        // to the rest of the text.
        size_t comma = text.find(',', start);
        numbers.push_back(RdmBase::ParseFloat(std::string_view(text).substr(start, comma - start)));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (numbers.size() != 3) {
        throw std::invalid_argument("expected minAmount,randMin,randMax in \"" + text + "\"");
    }
    return {numbers[0], numbers[1], numbers[2]};
}

}  // namespace

BaseCostTotalCashRule::BaseCostTotalCashRule(const CashRule& rule, const RdmAchievementManager& achievements,
                                             std::string currency)
    : _achievements(achievements), _currency(std::move(currency)) {
    for (const auto& text : rule.rules) {
        try {
            _params.push_back(ParseParam(text));
        } catch (const std::invalid_argument& e) {
            Log::Error("parse the cash rule with exception:{}", e.what());
        }
    }
}

std::optional<ValueLimit> BaseCostTotalCashRule::GetNextValueLimit() {
    if (_params.empty()) return std::nullopt;
    float judge = GetJudgeValue();
    size_t picked = _params.size() - 1;
    // With minAmounts 0, 50 and 90, a total of 60 picks the 50 entry, because 90 is the first to
    // exceed it. A total below the first minAmount still picks the first entry when there are
    // several.
    for (size_t i = 0; i + 1 < _params.size(); ++i) {
        if (_params[i + 1].minAmount > judge) {
            picked = i;
            break;
        }
    }
    const CostTotalParam& p = _params[picked];
    Log::Info("pick {} params amount:{}[{},{}]", ToString(GetCashRuleManagerType()), RdmBase::FloatText(p.minAmount),
              RdmBase::FloatText(p.randMin), RdmBase::FloatText(p.randMax));
    return ValueLimit{GetCashRuleManagerType(), p.randMin, p.randMax};
}

}  // namespace pm::RdmNS
