/*
 * Holds the wheel's slots and picks the one a spin lands on, as an index into _configs that also
 * gives the angle. Spin tries the rare fixed rule first and falls back to a draw by weight, which
 * recomputes the weights from the player's current fragments. Fragment maximums come from the
 * reward client on first need and are then kept. The constructor already asks that client for
 * amounts, so it must be ready before this object is built. Coupon mode overwrites two slots in
 * place, and the other methods recognise it by the coupon currency, not by a flag.
 */
#include "game/spin/SpinConfigEx.h"

#include "engine/core/Log.h"
#include "game/rewardclient/RdmApi.h"
#include "game/shell/GameConst.h"

#include <cmath>

namespace pm {

using RdmNS::RdmApi;

std::string SpinConfigEx::SpinItemConfig::ToString() const {
    return fmt::format("Currency :{0} EventName={1} Amount={2}", Currency, EventName, Amount);
}

SpinConfigEx::SpinConfigEx(ISpinDb& spinDb, Random& random) : _spinDb(spinDb), _random(random) {
    // The callback captures this object, so slots that carry it must not be used after the object
    // is gone.
    auto recalc = [this](const SpinItemConfig& slot) { return ReCacWeight(slot); };
    auto slot = [&](const char* currency, const char* eventName, float amount, int32_t weight, bool recalculated) {
        // The weight is stored twice: Weight changes with recalculation, InitWeight stays as the
        // base it is worked from.
        SpinItemConfig c{currency, eventName, amount, weight, weight, {}};
        if (recalculated) c._weightCac = recalc;
        _configs.push_back(std::move(c));
    };
    // The order of these calls is the order on the wheel, since index and angle follow from it. A
    // slot with weight 0 and no callback is not reached by the running total in WeightRan.
    slot(GameConst::SPIN_Currency_IPHONE, "", 1, 0, false);
    slot(GameConst::SPIN_Currency_AMZ, GameConst::Spin_Event_AmzFrag, 1, 100, true);
    slot(GameConst::SPIN_Currency_IPHONE, GameConst::Spin_Event_IPhoneFrag, 1, 50, true);
    slot(GameConst::SPIN_Currency_PP, GameConst::Spin_Event_PPFrag, 1, 100, true);
    slot(GameConst::Currency_Amazon, GameConst::Spin_Event_Amz20, 20, 0, true);
    slot(GameConst::Currency_PP, GameConst::Spin_Event_PP5, 5, 50, false);
    slot(GameConst::SPIN_Currency_PS5, "", 1, 0, false);
    slot(GameConst::SPIN_Currency_PP, "", 1, 0, false);
    slot(GameConst::SPIN_Currency_PS5, GameConst::Spin_Event_PS5Frag, 1, 50, true);
    slot(GameConst::SPIN_Currency_AMZ, "", 1, 0, false);
    slot(GameConst::Currency_PP, GameConst::Spin_Event_PP20, 20, 0, true);
    slot(GameConst::Currency_Amazon, GameConst::Spin_Event_AM5, 5, 50, false);
    // Replaces the amounts listed above for slots that name an event; the others keep theirs.
    for (SpinItemConfig& c : _configs)
        if (!c.IsNullEvent()) c.ResetAmount(RdmApi::ShowCollectWithEvent(c.Currency, c.EventName).value);
}

int SpinConfigEx::Spin() {
    int index = 0;
    // A fixed rule that fires but finds no slot returns false, so the spin still ends in a
    // weighted draw.
    if (TryFixRan(index)) return index;
    return WeightRan();
}

bool SpinConfigEx::TryFixRan(int& index) {
    index = -1;
    // Draws 0 and 1 go on; 2 and above leave index at -1.
    if (_random.Range(0, 100) > 1) return false;
    std::vector<int> coupons;
    if (TryGetConfigIndexByCurrency(GameConst::Spin_Currency_Coupon, coupons)) {
        // Relies on Range leaving out its upper bound: with two coupon slots it must give 0 or 1.
        // The list is not empty here, because the lookup returned true.
        index = coupons[static_cast<size_t>(_random.Range(0, static_cast<int>(coupons.size())))];
        return true;
    }
    // An even choice between the two big prizes, reached just while the wheel has no coupon slot.
    const char* eventName = _random.Range(0, 2) == 1 ? GameConst::Spin_Event_Amz20 : GameConst::Spin_Event_PP20;
    return TryGetConfigIndex(eventName, index);
}

// Slots without a callback keep the weight they have.
void SpinConfigEx::CacWeight(SpinItemConfig& slot) {
    if (slot._weightCac) slot.Weight = slot._weightCac(slot);
}

// A sum of zero or below (fragment weights turn negative past their maximum) draws nothing by weight: slot 0.
int SpinConfigEx::WeightRan() {
    int64_t sum = 0;
    for (SpinItemConfig& c : _configs) {
        // Refreshed at each draw, since the player's fragments may have changed since the last
        // one. The sum and the walk below must see the same weights.
        CacWeight(c);
        sum += c.Weight;
    }
    if (sum <= 0) return 0;
    // Picks a point from 0 to sum - 1. With weights 0, 100, 50 and a = 120 the totals run 0, 100,
    // 150, and 150 is the first to reach 121, so index 2 wins.
    const int64_t a = _random.Range(0, static_cast<int>(sum));
    int64_t total = 0;
    for (size_t i = 0; i < _configs.size(); ++i) {
        total += _configs[i].Weight;
        if (total >= a + 1) return static_cast<int>(i);
    }
    // The last total equals sum, which is at least a + 1, so the loop has returned before this.
    return 0;
}

bool SpinConfigEx::TryGetConfigIndexByCurrency(const std::string& currency, std::vector<int>& indexes) const {
    // Earlier contents of the caller's list are dropped, so an empty list and false go together.
    indexes.clear();
    for (size_t i = 0; i < _configs.size(); ++i)
        if (_configs[i].Currency == currency) indexes.push_back(static_cast<int>(i));
    return !indexes.empty();
}

bool SpinConfigEx::TryGetConfigIndex(const std::string& eventName, int& index) const {
    for (size_t i = 0; i < _configs.size(); ++i) {
        if (_configs[i].EventName == eventName) {
            index = static_cast<int>(i);
            return true;
        }
    }
    index = -1;
    return false;
}

// The pointer leads into _configs. Slots are added in the constructor alone, so it stays valid
// while this object lives, but a draw or the switch to coupons can change what it shows.
const SpinConfigEx::SpinItemConfig* SpinConfigEx::GetSpinConfigByIndex(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &_configs[static_cast<size_t>(index)];
}

void SpinConfigEx::UpdateSpinConfigsToCoupleConfigs() {
    // Both slots must be found before either is changed, so the wheel is never left half switched.
    // A second call finds neither name and does nothing.
    int am20 = -1, pp20 = -1;
    if (!TryGetConfigIndex(GameConst::Spin_Event_Amz20, am20) || !TryGetConfigIndex(GameConst::Spin_Event_PP20, pp20))
        return;
    const int32_t weight = _configs[static_cast<size_t>(am20)].Weight;
    // Carries no callback, so its weight stays fixed from here on, and no event name, so its
    // amount stays 1.
    const SpinItemConfig coupon{GameConst::Spin_Currency_Coupon, "", 1, weight, weight, {}};
    _configs[static_cast<size_t>(am20)] = coupon;
    _configs[static_cast<size_t>(pp20)] = coupon;
}

// Gives the first of the two coupon slots, which is index 4 with the order built above, or -1
// before the switch.
int SpinConfigEx::GetCouponItemIndex() const {
    for (size_t i = 0; i < _configs.size(); ++i)
        if (_configs[i].Currency == GameConst::Spin_Currency_Coupon) return static_cast<int>(i);
    return -1;
}

// Twelve slots make 30 degrees each, so index 3 stands at 90. The index is not checked.
float SpinConfigEx::AngleClockwishByIndex(int index) const { return 360.f / static_cast<float>(Count()) * index; }

// The chance of a fragment falls as the player collects them: 0 one short of the maximum, negative beyond.
// Worked in double precision, which gives the documented -1 at the maximum itself (single precision gives 0).
int32_t SpinConfigEx::ReCacWeight(const SpinItemConfig& slot) {
    const std::string& e = slot.EventName;
    if (e == GameConst::Spin_Event_PPFrag || e == GameConst::Spin_Event_AmzFrag || e == GameConst::Spin_Event_IPhoneFrag ||
        e == GameConst::Spin_Event_PS5Frag) {
        const double owned = RdmApi::GetCash(slot.Currency);
        const double max = GetFragMax(slot.Currency);
        // Starts from InitWeight, not Weight, so repeated draws do not shrink the result again and
        // again. The added 1 counts the fragment this spin would give: 49 owned of 100 with a base
        // of 100 gives 50.
        return static_cast<int32_t>(std::trunc((1.0 - (owned + 1.0) / max) * slot.InitWeight));
    }
    // Other events keep their current weight, so the two big prizes stay at the 0 they start with
    // and are left to the fixed rule.
    return slot.Weight;
}

float SpinConfigEx::GetFragMax(const std::string& currency) {
    for (const auto& [key, max] : LoadFragConfig())
        if (key == currency) return max;
    Log::Info("GetFragMax--- 不存在：{}", currency);
    // An unknown currency gets 1, which keeps the division in ReCacWeight defined.
    return 1;
}

const std::vector<std::pair<std::string, float>>& SpinConfigEx::LoadFragConfig() {
    // Loaded once per object: a maximum that changes in the reward client later is not picked up.
    if (_fragLoaded) return _dic;
    _fragLoaded = true;
    // These maximums stand for any currency whose first cash-out item is absent or unusable.
    _dic = {{GameConst::SPIN_Currency_PP, 100.f},
            {GameConst::SPIN_Currency_AMZ, 100.f},
            {GameConst::SPIN_Currency_PS5, 50.f},
            {GameConst::SPIN_Currency_IPHONE, 50.f}};
    // Bound by reference, so assigning max below writes into _dic itself.
    for (auto& [currency, max] : _dic) {
        auto item = RdmApi::GetRdmItemByIndex(currency, 0);
        if (!item) continue;
        // A maximum of zero or below would divide the fragment weights by nothing.
        if (!(item->value > 0)) {
            Log::Error("SpinConfigEx: first cash-out item of {} has value {}; kept {}", currency, item->value, max);
            continue;
        }
        max = item->value;
    }
    return _dic;
}

float SpinConfigEx::GetFragConfig(const std::string& key) { return GetFragMax(key); }

}  // namespace pm
